// Loads arbitrary bytes as an INI file, stores the document and loads it again: whatever the
// reader accepts, the writer must write back so that it reloads to the same document.
#include <IniFile.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <unistd.h>

namespace {

std::string Describe(const IniFile& document)
{
	std::string text;
	for (const IniNode* section = document.sections.head; section != nullptr; section = section->next) {
		text += "[" + std::string(section->name) + "]\n";
		for (const IniNode* key = section->children->head; key != nullptr; key = key->next)
			text += std::string(key->name) + "=" + key->str + "\n";
	}
	return text;
}

// A private temporary file, removed when done.
class Scratch {
public:
	Scratch()
	{
		const char* folder = std::getenv("TMPDIR");
		path = std::string(folder != nullptr ? folder : "/tmp") + "/ini-fuzz-XXXXXX";
		fd = mkstemp(path.data());
		if (fd < 0)
			std::abort();
	}
	~Scratch()
	{
		close(fd);
		unlink(path.c_str());
	}
	Scratch(const Scratch&) = delete;
	Scratch& operator=(const Scratch&) = delete;

	std::string path;
	int fd;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	Scratch input;
	if (size > 0 && write(input.fd, data, size) != static_cast<ssize_t>(size))
		std::abort();

	IniFile document;
	if (!document.Load(input.path.c_str(), false))
		std::abort();
	Scratch output;
	if (!document.Store(output.path.c_str(), false))
		std::abort();
	IniFile reloaded(output.path.c_str());
	if (Describe(reloaded) != Describe(document))
		std::abort();
	IniFile copy(reloaded);
	copy = document;
	return 0;
}
