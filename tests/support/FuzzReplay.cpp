// Replays fuzz inputs without libFuzzer: every file named on the command line (or found in a
// folder named there) is fed to the fuzz entry point once, together with a few fixed inputs, so
// that the ordinary and sanitizer builds exercise every fuzz target too.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

void RunFile(const std::filesystem::path& path)
{
	std::ifstream in(path, std::ios::binary);
	std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
	LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
}

} // namespace

int main(int argc, char** argv)
{
	LLVMFuzzerTestOneInput(nullptr, 0);
	std::vector<uint8_t> pattern;
	for (int i = 0; i < 512; i++) {
		pattern.push_back(static_cast<uint8_t>(i * 37 + 11));
		LLVMFuzzerTestOneInput(pattern.data(), pattern.size());
	}
	int files = 0;
	for (int i = 1; i < argc; i++) {
		std::filesystem::path path(argv[i]);
		if (std::filesystem::is_directory(path)) {
			for (const auto& entry : std::filesystem::directory_iterator(path)) {
				if (entry.is_regular_file()) {
					RunFile(entry.path());
					files++;
				}
			}
		} else {
			RunFile(path);
			files++;
		}
	}
	std::printf("replayed %d seed files\n", files);
	return 0;
}
