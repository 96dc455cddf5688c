// The person at a headless Wayland desktop: a small RFB 3.8 client of wayvnc's, which turns its
// pointer and key events into a virtual pointer and keyboard of the compositor (the headless seat
// has none of its own). It only sends input; pictures come from the compositor's screenshots.
// Owned and used by the test's thread; every read it makes is bounded.
#pragma once

#include <cstdint>
#include <string>

#include <gtest/gtest.h>

namespace acceptance {

class RfbClient {
public:
	// Connects to 127.0.0.1:`port` and shakes hands (no security, a shared session).
	explicit RfbClient(int port);
	~RfbClient();
	RfbClient(const RfbClient&) = delete;
	RfbClient& operator=(const RfbClient&) = delete;

	testing::AssertionResult Connected() const;

	void MoveTo(int x, int y);
	// Presses and releases a button (1 left, 2 middle, 3 right) at a point.
	void Click(int x, int y, unsigned button);
	// Presses and releases a key by its X keysym (0xff54 Down).
	void Key(uint32_t keysym);

private:
	bool Send(const std::string& bytes);
	bool Receive(size_t count, std::string* bytes);
	void Pointer(int x, int y, uint8_t buttons);

	int fSocket = -1;
	std::string fTrouble;
	int fX = 0;
	int fY = 0;
};

} // namespace acceptance
