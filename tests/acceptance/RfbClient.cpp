/*
 * Sends pointer and key events to a VNC server on this machine. The constructor connects and goes
 * through the whole handshake in the protocol's order, and the first step that fails leaves its
 * message in fTrouble. Connected() turns that into a test result, which is the place to learn of a
 * failure, as the input methods return nothing.
 */
#include "RfbClient.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

namespace acceptance {

namespace {

std::string Big16(int value)
{
	// High byte first, as RFB wants it: 0x0102 becomes the bytes 1 and 2.
	return {char((value >> 8) & 0xff), char(value & 0xff)};
}

std::string Big32(uint32_t value)
{
	return Big16(int(value >> 16)) + Big16(int(value & 0xffff));
}

} // namespace

RfbClient::RfbClient(int port)
{
	fSocket = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
	// Bounds each single recv and send to five seconds, so a silent server fails the handshake
	// instead of hanging the test.
	timeval limit{5, 0};
	setsockopt(fSocket, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof(limit));
	setsockopt(fSocket, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof(limit));
	sockaddr_in address{};
	address.sin_family = AF_INET;
	address.sin_port = htons(uint16_t(port));
	address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
	if (connect(fSocket, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
		fTrouble = "cannot connect to the VNC server";
		return;
	}
	// The server's version; ours; the security types offered, of which "None" (1) is taken; the
	// result; then ClientInit (shared) and the server's description of its framebuffer.
	std::string bytes;
	// Each Receive replaces the contents of `bytes`: first the version, then the count of security
	// types, then the list itself. A count of 0 means that the server refuses the connection.
	if (!Receive(12, &bytes) || bytes.rfind("RFB 003.", 0) != 0 || !Send("RFB 003.008\n") ||
	    !Receive(1, &bytes) || bytes[0] == 0 || !Receive(size_t(uint8_t(bytes[0])), &bytes)) {
		fTrouble = "no RFB greeting";
		return;
	}
	if (bytes.find('\x01') == std::string::npos) {
		fTrouble = "the VNC server wants a password";
		return;
	}
	std::string result;
	if (!Send(std::string(1, '\x01')) || !Receive(4, &result) || result != std::string(4, '\0') ||
	    !Send(std::string(1, '\x01')) || !Receive(24, &bytes)) {
		fTrouble = "the RFB handshake failed";
		return;
	}
	// The name's length follows 2 bytes of width, 2 of height and 16 of pixel format, so it starts
	// at byte 20.
	uint32_t nameLength = uint32_t(uint8_t(bytes[20])) << 24 | uint32_t(uint8_t(bytes[21])) << 16 |
	                      uint32_t(uint8_t(bytes[22])) << 8 | uint8_t(bytes[23]);
	if (!Receive(nameLength, &bytes))
		fTrouble = "the RFB handshake failed";
}

RfbClient::~RfbClient()
{
	if (fSocket >= 0)
		close(fSocket);
}

testing::AssertionResult RfbClient::Connected() const
{
	if (fTrouble.empty())
		return testing::AssertionSuccess();
	return testing::AssertionFailure() << fTrouble;
}

bool RfbClient::Send(const std::string& bytes)
{
	// MSG_NOSIGNAL makes a closed connection an error here instead of a SIGPIPE that ends the
	// process.
	return send(fSocket, bytes.data(), bytes.size(), MSG_NOSIGNAL) == ssize_t(bytes.size());
}

bool RfbClient::Receive(size_t count, std::string* bytes)
{
	bytes->assign(count, '\0');
	size_t got = 0;
	while (got < count) {
		// TCP may deliver the bytes in pieces, so reading goes on until all have come; 0 is a
		// closed connection, -1 an error or the timeout.
		ssize_t now = recv(fSocket, bytes->data() + got, count - got, 0);
		if (now <= 0)
			return false;
		got += size_t(now);
	}
	return true;
}

void RfbClient::Pointer(int x, int y, uint8_t buttons)
{
	fX = x;
	fY = y;
	Send(std::string{'\x05', char(buttons)} + Big16(x) + Big16(y));
}

void RfbClient::MoveTo(int x, int y)
{
	Pointer(x, y, 0);
}

void RfbClient::Click(int x, int y, unsigned button)
{
	MoveTo(x, y);
	// The mask has one bit for each button held: button 3 gives 1 << 2, which is 4. The mask 0
	// that follows releases it.
	Pointer(x, y, uint8_t(1u << (button - 1)));
	Pointer(x, y, 0);
}

void RfbClient::Key(uint32_t keysym)
{
	// Type 4, the down flag and two bytes of padding. The braces list the characters one by one,
	// so the zero bytes are kept.
	Send(std::string{'\x04', '\x01', '\0', '\0'} + Big32(keysym));
	Send(std::string{'\x04', '\x00', '\0', '\0'} + Big32(keysym));
}

} // namespace acceptance
