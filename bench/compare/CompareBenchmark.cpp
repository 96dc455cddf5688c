// The INI engine and the codecs beside other libraries that do the same work, in one run: inih
// (its entries kept the way our engine keeps them: sections in a vector, each with a vector of
// keys, both searched linearly), GLib's GKeyFile and OpenSSL's Base64. Run it with repetitions;
// the reporter then prints each work's medians and their ratio to ours, and how the time of the
// works run at several sizes grows with the size: files of 1 MB to 10 MB in sections of 200 keys,
// and one section of 3,000 to 100,000 keys, whose names share a prefix ("Key000123"). Before the
// benchmarks it measures the heap that a document of 10 MB takes, ours and GKeyFile's.
#include "AllocationCount.h"
#include "RatioReporter.h"

#include <IniFile.h>
#include <mail_encoding.h>

#include <benchmark/benchmark.h>
#include <glib.h>
#include <ini.h>
#include <openssl/evp.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <malloc.h>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

// What the settings file holds on a machine with a proxy, and a second program's section.
constexpr char kSettingsText[] = "[Newsperch]\n"
                                 "PollInterval=600\n"
                                 "ProxyPort=3128\n"
                                 "ProxyServer=proxy.internal.wendra.example\n"
                                 "ProxyAuth=newsreader:correct horse battery staple\n"
                                 "\n"
                                 "[Lanternfish]\n"
                                 "Shares=//files.wendra.example/public\n"
                                 "Interval=60\n"
                                 "LastFolder=/boot/home/Downloads/wendra\n"
                                 "SortBy=name\n"
                                 "ShowHidden=0\n"
                                 "\n";
// Must match the text above: 4 keys in the first section and 5 in the second. It is only the
// divisor of "allocs/key", so a stale number would skew that counter and leave the times alone.
constexpr int kSettingsKeys = 9;

// 200 sections of 20 keys make 4000 keys in the large file.
constexpr int kLargeSections = 200;
constexpr int kLargeKeysEach = 20;
// 1048576 bytes, which leaves a remainder of 1 when divided by 3, so standard Base64 of the block
// ends in a padded group.
constexpr size_t kBlockBytes = 1 << 20;

// The grown files: megabytes of sections of kGrownKeysEach keys, and the keys of one section.
constexpr int kGrownMegabytes[] = {1, 2, 5, 10};
constexpr int kGrownKeysEach = 200;
constexpr int kWideKeys[] = {3000, 10000, 30000, 100000};

using Clock = std::chrono::steady_clock;

struct Name {
	std::string section;
	std::string key;
};

// A file of keys named "Key" and six digits, in sections named "Section" and five digits, and
// the names of its keys.
struct GrownFile {
	std::string path;
	size_t bytes = 0;
	std::vector<Name> names;
};

// Appends sections of keysEach keys to text until it holds at least bytes (or one section when
// bytes is 0), noting each name.
void AppendSections(std::string& text, std::vector<Name>& names, size_t bytes, int keysEach)
{
	for (int s = 0; s == 0 || text.size() < bytes; s++) {
		char section[24];
		std::snprintf(section, sizeof section, "Section%05d", s);
		text += "[" + std::string(section) + "]\n";
		for (int k = 0; k < keysEach; k++) {
			char line[64];
			std::snprintf(line, sizeof line, "Key%06d=value %05d.%03d\n", k, s, k % 1000);
			text += line;
			char key[24];
			std::snprintf(key, sizeof key, "Key%06d", k);
			names.push_back({section, key});
		}
		text += "\n";
	}
}

// The input files, in a folder of their own that lives as long as this object.
class Fixtures {
public:
	Fixtures()
	{
		std::string pattern = (std::filesystem::temp_directory_path() / "compare-bench-XXXXXX").string();
		if (mkdtemp(pattern.data()) == nullptr) {
			std::perror("compare_bench: cannot make a folder for its files");
			std::exit(1);
		}
		fFolder = pattern;
		settingsPath = Write("settings.ini", kSettingsText);

		std::string large;
		for (int s = 0; s < kLargeSections; s++) {
			const std::string section = "Section" + std::to_string(s);
			large += "[" + section + "]\n";
			for (int k = 0; k < kLargeKeysEach; k++) {
				const std::string key = "Key" + std::to_string(k);
				char value[32];
				std::snprintf(value, sizeof value, "value %03d.%02d of the file", s, k);
				large += key + "=" + value + "\n";
				largeNames.push_back({section, key});
			}
			large += "\n";
		}
		largePath = Write("large.ini", large);
		largeBytes = large.size();

		for (int megabytes : kGrownMegabytes) {
			GrownFile& file = byMegabytes[megabytes];
			std::string text;
			AppendSections(text, file.names, static_cast<size_t>(megabytes) << 20, kGrownKeysEach);
			file.path = Write(("grown-" + std::to_string(megabytes) + "MB.ini").c_str(), text);
			file.bytes = text.size();
		}
		for (int keys : kWideKeys) {
			GrownFile& file = byKeys[keys];
			std::string text;
			AppendSections(text, file.names, 0, keys);
			file.path = Write(("wide-" + std::to_string(keys) + ".ini").c_str(), text);
			file.bytes = text.size();
		}

		// Bytes that no encoder can take a shortcut through.
		uint32_t state = 2463534242u;
		block.resize(kBlockBytes);
		for (char& byte : block) {
			state ^= state << 13;
			state ^= state >> 17;
			state ^= state << 5;
			byte = static_cast<char>(state >> 24);
		}
	}

	~Fixtures()
	{
		std::error_code ignored;
		// The overload with an error code does not throw when a removal fails, which matters in a
		// destructor.
		std::filesystem::remove_all(fFolder, ignored);
	}

	// A path in the folder for a file that a benchmark writes.
	std::string PathOf(const char* name) const { return (fFolder / name).string(); }

	std::string settingsPath;
	std::string largePath;
	size_t largeBytes = 0;
	std::vector<Name> largeNames;
	std::map<int, GrownFile> byMegabytes;
	std::map<int, GrownFile> byKeys;
	std::string block;

private:
	std::string Write(const char* name, const std::string& text)
	{
		const std::string path = PathOf(name);
		// The temporary stream is flushed and closed at the end of this statement, so the file is
		// complete before its path is handed out.
		std::ofstream(path, std::ios::binary) << text;
		return path;
	}

	std::filesystem::path fFolder;
};

// Sets the counter "allocs/key" from the allocations that one call of work makes.
template <class Work> void CountAllocations(benchmark::State& state, int keys, Work work)
{
	// The count covers the whole process, so nothing but the work may stand between the two
	// readings. The work runs once here, ahead of the timed loop: 18 allocations for 9 keys give
	// 2.00.
	const unsigned long long before = np_allocation_count();
	work();
	const unsigned long long made = np_allocation_count() - before;
	state.counters["allocs/key"] = static_cast<double>(made) / keys;
}

double Seconds(Clock::time_point start, Clock::time_point end)
{
	return std::chrono::duration<double>(end - start).count();
}

// inih keeps nothing: its caller does. This one keeps what our engine keeps, the same way, and
// merges repeated sections and keys as our engine does.
struct InihDocument {
	struct Section {
		std::string name;
		std::vector<std::pair<std::string, std::string>> keys;
	};

	std::vector<Section> sections;
	// The section of the line before, which the next line most likely shares.
	size_t current = 0;

	// Returns a pointer into the document, valid until the document next changes, or null when the
	// section or the key is absent. For the large file, Section199/Key19 is the worst case: 200
	// section names and 20 key names compared.
	const std::string* Find(const char* section, const char* key) const
	{
		for (const Section& candidate : sections) {
			if (std::strcmp(candidate.name.c_str(), section) != 0)
				continue;
			for (const auto& entry : candidate.keys) {
				if (std::strcmp(entry.first.c_str(), key) == 0)
					return &entry.second;
			}
			// InihKeep keeps one entry per section name, so no later section can hold the key.
			return nullptr;
		}
		return nullptr;
	}
};

// The callback that inih calls for each key it parses, with user pointing to the InihDocument.
// inih takes a return of 0 as an error, hence the 1 on both ways out.
int InihKeep(void* user, const char* section, const char* name, const char* value)
{
	InihDocument& document = *static_cast<InihDocument*>(user);
	// The bounds check comes first because the document starts with no sections, and current is
	// then 0 without an entry to compare.
	if (document.current >= document.sections.size() ||
	    std::strcmp(document.sections[document.current].name.c_str(), section) != 0) {
		// An index one past the end stands for "not found". If the search leaves it there, the
		// push_back below makes it the index of the new section: with 2 sections present, current
		// is 2 and the new one lands at 2.
		document.current = document.sections.size();
		for (size_t i = 0; i < document.sections.size(); i++) {
			if (std::strcmp(document.sections[i].name.c_str(), section) == 0) {
				document.current = i;
				break;
			}
		}
		if (document.current == document.sections.size())
			document.sections.push_back({section, {}});
	}
	auto& keys = document.sections[document.current].keys;
	// A repeated key takes the new value and keeps its place. A section's keys are searched for
	// each one added, so 20 distinct keys cost 0 + 1 + ... + 19 = 190 comparisons.
	for (auto& entry : keys) {
		if (std::strcmp(entry.first.c_str(), name) == 0) {
			entry.second = value;
			return 1;
		}
	}
	keys.emplace_back(name, value);
	return 1;
}

struct FreeKeyFile {
	void operator()(GKeyFile* file) const { g_key_file_free(file); }
};
using KeyFilePtr = std::unique_ptr<GKeyFile, FreeKeyFile>;

// Loads: the empty document is made and destroyed outside the measured time, which is what a
// caller waits for until the document is there.

void LoadOurs(benchmark::State& state, const std::string& path, int keys)
{
	// The temporary document is made within the counted call, so whatever its constructor
	// allocates is counted too.
	CountAllocations(state, keys, [&] { IniFile().Load(path.c_str(), false); });
	for (auto _ : state) {
		IniFile document;
		const Clock::time_point start = Clock::now();
		document.Load(path.c_str(), false);
		const Clock::time_point end = Clock::now();
		// Comes after the clock has been read, so it adds nothing to the measured time.
		benchmark::DoNotOptimize(document.sections.head);
		// These benchmarks are registered with UseManualTime, which takes each pass's time from
		// this call alone.
		state.SetIterationTime(Seconds(start, end));
	}
}

void LoadInih(benchmark::State& state, const std::string& path, int keys)
{
	CountAllocations(state, keys, [&] {
		InihDocument document;
		ini_parse(path.c_str(), InihKeep, &document);
	});
	// Each pass starts with an empty document, so the growth of its vectors is part of every
	// measured load.
	for (auto _ : state) {
		InihDocument document;
		const Clock::time_point start = Clock::now();
		ini_parse(path.c_str(), InihKeep, &document);
		const Clock::time_point end = Clock::now();
		benchmark::DoNotOptimize(document.sections.data());
		state.SetIterationTime(Seconds(start, end));
	}
}

void LoadKeyFile(benchmark::State& state, const std::string& path, int keys)
{
	{
		// The key file is made outside the counted call and freed at the end of this block, before
		// the timed loop starts.
		KeyFilePtr file(g_key_file_new());
		CountAllocations(state, keys, [&] {
			g_key_file_load_from_file(file.get(), path.c_str(), G_KEY_FILE_NONE, nullptr);
		});
	}
	for (auto _ : state) {
		KeyFilePtr file(g_key_file_new());
		const Clock::time_point start = Clock::now();
		const gboolean loaded = g_key_file_load_from_file(file.get(), path.c_str(), G_KEY_FILE_NONE, nullptr);
		const Clock::time_point end = Clock::now();
		// Checked after the clock has stopped. The break is needed because SkipWithError does not
		// leave the loop by itself.
		if (!loaded) {
			state.SkipWithError("GKeyFile refuses the file");
			break;
		}
		state.SetIterationTime(Seconds(start, end));
	}
}

void LookUpOurs(benchmark::State& state, const std::string& path, const std::vector<Name>& names)
{
	IniFile document;
	document.Load(path.c_str(), false);
	for (auto _ : state) {
		for (const Name& name : names)
			benchmark::DoNotOptimize(document.FindKey(name.section.c_str(), name.key.c_str()));
	}
}

void LookUpInih(benchmark::State& state, const Fixtures& fixtures)
{
	InihDocument document;
	ini_parse(fixtures.largePath.c_str(), InihKeep, &document);
	for (auto _ : state) {
		// The names are asked for in the same order as in the other two lookup benchmarks, so the
		// linear searches walk the same distances each pass.
		for (const Name& name : fixtures.largeNames)
			benchmark::DoNotOptimize(document.Find(name.section.c_str(), name.key.c_str()));
	}
}

void LookUpKeyFile(benchmark::State& state, const std::string& path, const std::vector<Name>& names)
{
	KeyFilePtr file(g_key_file_new());
	g_key_file_load_from_file(file.get(), path.c_str(), G_KEY_FILE_NONE, nullptr);
	for (auto _ : state) {
		for (const Name& name : names) {
			// The only way to a value is a copy of it.
			gchar* value = g_key_file_get_value(file.get(), name.section.c_str(), name.key.c_str(), nullptr);
			benchmark::DoNotOptimize(value);
			g_free(value);
		}
	}
}

// Stores over a file that exists, as a save of the settings does; both wait for the disk.

void StoreOurs(benchmark::State& state, const Fixtures& fixtures)
{
	IniFile document;
	document.Load(fixtures.largePath.c_str(), false);
	const std::string path = fixtures.PathOf("store-ours.ini");
	// This first store creates the file, so the counted store and the timed ones all replace an
	// existing one.
	document.Store(path.c_str(), false);
	CountAllocations(state, static_cast<int>(fixtures.largeNames.size()),
	                 [&] { document.Store(path.c_str(), false); });
	for (auto _ : state) {
		if (!document.Store(path.c_str(), false)) {
			state.SkipWithError("Store failed");
			break;
		}
	}
}

void StoreKeyFile(benchmark::State& state, const Fixtures& fixtures)
{
	KeyFilePtr file(g_key_file_new());
	g_key_file_load_from_file(file.get(), fixtures.largePath.c_str(), G_KEY_FILE_NONE, nullptr);
	// A name of its own, so neither store benchmark writes over the other's file.
	const std::string path = fixtures.PathOf("store-keyfile.ini");
	// As in StoreOurs, an untimed save puts the file there before anything is counted or timed.
	g_key_file_save_to_file(file.get(), path.c_str(), nullptr);
	CountAllocations(state, static_cast<int>(fixtures.largeNames.size()),
	                 [&] { g_key_file_save_to_file(file.get(), path.c_str(), nullptr); });
	for (auto _ : state) {
		if (!g_key_file_save_to_file(file.get(), path.c_str(), nullptr)) {
			state.SkipWithError("g_key_file_save_to_file failed");
			break;
		}
	}
}

// The codecs, on 1 MiB.

void WriteDataOurs(benchmark::State& state, const Fixtures& fixtures)
{
	// One document serves all passes, each writing the block under the same section and key.
	IniFile document;
	for (auto _ : state)
		document.WriteData("Data", "Block", fixtures.block.data(),
		                   static_cast<uint32_t>(fixtures.block.size()));
	// Counts the raw bytes and not the Base64 text, here and in the other codec benchmarks, so
	// encoding and decoding rates can be compared.
	state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * fixtures.block.size()));
}

void EncodeOpenSsl(benchmark::State& state, const Fixtures& fixtures)
{
	// Four characters for each started group of three bytes, and one more for the NUL that
	// EVP_EncodeBlock appends: 4 * (1048578 / 3) + 1 = 1398105.
	std::vector<unsigned char> text(4 * ((fixtures.block.size() + 2) / 3) + 1);
	const auto* bytes = reinterpret_cast<const unsigned char*>(fixtures.block.data());
	for (auto _ : state)
		benchmark::DoNotOptimize(
		        EVP_EncodeBlock(text.data(), bytes, static_cast<int>(fixtures.block.size())));
	state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * fixtures.block.size()));
}

void EncodeMail(benchmark::State& state, const Fixtures& fixtures)
{
	// The same room as for OpenSSL, allocated before the loop so that only the encoding is timed.
	std::vector<char> text(4 * ((fixtures.block.size() + 2) / 3) + 1);
	for (auto _ : state)
		benchmark::DoNotOptimize(
		        encode_base64(text.data(), fixtures.block.data(), static_cast<off_t>(fixtures.block.size())));
	state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * fixtures.block.size()));
}

void ReadDataOurs(benchmark::State& state, const Fixtures& fixtures)
{
	IniFile document;
	// The text to read is made by our own WriteData, once and outside the timed loop.
	document.WriteData("Data", "Block", fixtures.block.data(), static_cast<uint32_t>(fixtures.block.size()));
	std::vector<char> bytes(fixtures.block.size());
	for (auto _ : state)
		benchmark::DoNotOptimize(
		        document.ReadData("Data", "Block", bytes.data(), static_cast<uint32_t>(bytes.size())));
	// Compared after the loop, so the check costs no measured time; it sees the bytes that the
	// last pass left.
	if (bytes != std::vector<char>(fixtures.block.begin(), fixtures.block.end()))
		state.SkipWithError("ReadData gives other bytes");
	state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * fixtures.block.size()));
}

// The input of both DecodeOpenSsl and DecodeMail, made by encode_base64 so that the two decode the
// same text.
std::string StandardBase64(const Fixtures& fixtures)
{
	std::string text(4 * ((fixtures.block.size() + 2) / 3) + 1, '\0');
	const ssize_t length =
	        encode_base64(text.data(), fixtures.block.data(), static_cast<off_t>(fixtures.block.size()));
	// Cuts the string to the characters written. A length of zero or less gives an empty string,
	// which also keeps a negative one from becoming a huge size.
	text.resize(length > 0 ? static_cast<size_t>(length) : 0);
	return text;
}

void DecodeOpenSsl(benchmark::State& state, const Fixtures& fixtures)
{
	const std::string text = StandardBase64(fixtures);
	// EVP_DecodeBlock writes three bytes for every four characters, padding included. 1398104
	// characters give 1048578 bytes, two more than the block, so a buffer of the block's size
	// would be too small.
	std::vector<unsigned char> bytes(3 * (text.size() / 4) + 3);
	const auto* characters = reinterpret_cast<const unsigned char*>(text.data());
	for (auto _ : state)
		benchmark::DoNotOptimize(EVP_DecodeBlock(bytes.data(), characters, static_cast<int>(text.size())));
	state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * fixtures.block.size()));
}

void DecodeMail(benchmark::State& state, const Fixtures& fixtures)
{
	const std::string text = StandardBase64(fixtures);
	std::vector<char> bytes(3 * (text.size() / 4) + 3);
	for (auto _ : state)
		benchmark::DoNotOptimize(decode_base64(bytes.data(), text.data(), static_cast<off_t>(text.size())));
	// Compares only the block's length, as the buffer is a few bytes longer.
	if (std::memcmp(bytes.data(), fixtures.block.data(), fixtures.block.size()) != 0)
		state.SkipWithError("decode_base64 gives other bytes");
	state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * fixtures.block.size()));
}

// The grown files, each size of the work a benchmark argument: megabytes, or keys of one section.
void RegisterGrown(const Fixtures& f)
{
	using benchmark::RegisterBenchmark;
	using benchmark::State;
	const auto sized = [](benchmark::internal::Benchmark* benchmark, const auto& sizes) {
		for (int size : sizes)
			benchmark->Arg(size);
		return benchmark;
	};
	const auto byMegabytes = [&f](State& s) -> const GrownFile& {
		return f.byMegabytes.at(static_cast<int>(s.range(0)));
	};
	const auto byKeys = [&f](State& s) -> const GrownFile& {
		return f.byKeys.at(static_cast<int>(s.range(0)));
	};
	struct Grown {
		const char* work;
		std::function<const GrownFile&(State&)> file;
		const int* sizes;
		size_t count;
	};
	const Grown grown[] = {
	        {"MB", byMegabytes, kGrownMegabytes, std::size(kGrownMegabytes)},
	        {"Wide", byKeys, kWideKeys, std::size(kWideKeys)},
	};
	for (const Grown& g : grown) {
		const std::vector<int> sizes(g.sizes, g.sizes + g.count);
		const std::string load = std::string("Load") + g.work;
		const std::string lookUp = std::string("LookUpEveryKey") + g.work;
		sized(RegisterBenchmark((load + "/ours").c_str(),
		                        [file = g.file](State& s) {
			                        const GrownFile& grownFile = file(s);
			                        LoadOurs(s, grownFile.path, static_cast<int>(grownFile.names.size()));
		                        }),
		      sizes)
		        ->UseManualTime()
		        ->Unit(benchmark::kMillisecond);
		sized(RegisterBenchmark((load + "/gkeyfile").c_str(),
		                        [file = g.file](State& s) {
			                        const GrownFile& grownFile = file(s);
			                        LoadKeyFile(s, grownFile.path, static_cast<int>(grownFile.names.size()));
		                        }),
		      sizes)
		        ->UseManualTime()
		        ->Unit(benchmark::kMillisecond);
		sized(RegisterBenchmark((lookUp + "/ours").c_str(),
		                        [file = g.file](State& s) {
			                        const GrownFile& grownFile = file(s);
			                        LookUpOurs(s, grownFile.path, grownFile.names);
		                        }),
		      sizes)
		        ->UseRealTime()
		        ->Unit(benchmark::kMillisecond);
		sized(RegisterBenchmark((lookUp + "/gkeyfile").c_str(),
		                        [file = g.file](State& s) {
			                        const GrownFile& grownFile = file(s);
			                        LookUpKeyFile(s, grownFile.path, grownFile.names);
		                        }),
		      sizes)
		        ->UseRealTime()
		        ->Unit(benchmark::kMillisecond);
	}
}

// The heap in use: the arena's allocated chunks and the blocks mapped on their own.
size_t HeapInUse()
{
	const struct mallinfo2 info = mallinfo2();
	return info.uordblks + info.hblkhd;
}

// The heap that a loaded document of the largest grown file takes, ours and GKeyFile's. Measured
// before any other benchmark, while no freed slot of ours waits for reuse.
std::string HeapAfterLargestLoad(const Fixtures& f)
{
	const GrownFile& file = f.byMegabytes.at(kGrownMegabytes[std::size(kGrownMegabytes) - 1]);
	size_t before = HeapInUse();
	auto document = std::make_unique<IniFile>();
	document->Load(file.path.c_str(), false);
	const size_t ours = HeapInUse() - before;
	document.reset();
	before = HeapInUse();
	KeyFilePtr keyFile(g_key_file_new());
	g_key_file_load_from_file(keyFile.get(), file.path.c_str(), G_KEY_FILE_NONE, nullptr);
	const size_t theirs = HeapInUse() - before;
	keyFile.reset();
	char line[160];
	std::snprintf(line, sizeof line,
	              "heap after a load of %zu bytes: ours %.1f MB, gkeyfile %.1f MB (ratio %.2f: above 1, ours "
	              "is smaller)\n",
	              file.bytes, static_cast<double>(ours) / 1e6, static_cast<double>(theirs) / 1e6,
	              ours > 0 ? static_cast<double>(theirs) / static_cast<double>(ours) : 0.0);
	return line;
}

void Register(const Fixtures& f)
{
	using benchmark::RegisterBenchmark;
	using benchmark::State;
	const int largeKeys = static_cast<int>(f.largeNames.size());
	RegisterBenchmark("LoadSettings/ours", [&f](State& s) {
		LoadOurs(s, f.settingsPath, kSettingsKeys);
	})->UseManualTime();
	RegisterBenchmark("LoadSettings/inih_vector", [&f](State& s) {
		LoadInih(s, f.settingsPath, kSettingsKeys);
	})->UseManualTime();
	RegisterBenchmark("LoadSettings/gkeyfile", [&f](State& s) {
		LoadKeyFile(s, f.settingsPath, kSettingsKeys);
	})->UseManualTime();
	RegisterBenchmark("LoadLarge/ours", [&f, largeKeys](State& s) {
		LoadOurs(s, f.largePath, largeKeys);
	})->UseManualTime();
	RegisterBenchmark("LoadLarge/inih_vector", [&f, largeKeys](State& s) {
		LoadInih(s, f.largePath, largeKeys);
	})->UseManualTime();
	RegisterBenchmark("LoadLarge/gkeyfile", [&f, largeKeys](State& s) {
		LoadKeyFile(s, f.largePath, largeKeys);
	})->UseManualTime();
	RegisterBenchmark("LookUpEveryKey/ours", [&f](State& s) {
		LookUpOurs(s, f.largePath, f.largeNames);
	})->UseRealTime();
	RegisterBenchmark("LookUpEveryKey/inih_vector", [&f](State& s) { LookUpInih(s, f); })->UseRealTime();
	RegisterBenchmark("LookUpEveryKey/gkeyfile", [&f](State& s) {
		LookUpKeyFile(s, f.largePath, f.largeNames);
	})->UseRealTime();
	RegisterGrown(f);
	RegisterBenchmark("StoreOverLarge/ours", [&f](State& s) { StoreOurs(s, f); })->UseRealTime();
	RegisterBenchmark("StoreOverLarge/gkeyfile", [&f](State& s) { StoreKeyFile(s, f); })->UseRealTime();
	RegisterBenchmark("WriteData1MiB/ours", [&f](State& s) { WriteDataOurs(s, f); })->UseRealTime();
	RegisterBenchmark("WriteData1MiB/openssl", [&f](State& s) { EncodeOpenSsl(s, f); })->UseRealTime();
	RegisterBenchmark("ReadData1MiB/ours", [&f](State& s) { ReadDataOurs(s, f); })->UseRealTime();
	RegisterBenchmark("ReadData1MiB/openssl", [&f](State& s) { DecodeOpenSsl(s, f); })->UseRealTime();
	RegisterBenchmark("encode_base64_1MiB/ours", [&f](State& s) { EncodeMail(s, f); })->UseRealTime();
	RegisterBenchmark("encode_base64_1MiB/openssl", [&f](State& s) { EncodeOpenSsl(s, f); })->UseRealTime();
	RegisterBenchmark("decode_base64_1MiB/ours", [&f](State& s) { DecodeMail(s, f); })->UseRealTime();
	RegisterBenchmark("decode_base64_1MiB/openssl", [&f](State& s) { DecodeOpenSsl(s, f); })->UseRealTime();
}

} // namespace

int main(int argc, char** argv)
{
	benchmark::Initialize(&argc, argv);
	if (benchmark::ReportUnrecognizedArguments(argc, argv))
		return 1;
	const Fixtures fixtures;
	std::printf("settings file %zu bytes; large file %zu bytes, %zu keys\n", sizeof kSettingsText - 1,
	            fixtures.largeBytes, fixtures.largeNames.size());
	const std::string heap = HeapAfterLargestLoad(fixtures);
	std::fputs(heap.c_str(), stdout);
	Register(fixtures);
	RatioReporter reporter;
	benchmark::RunSpecifiedBenchmarks(&reporter);
	std::fputs(("\n" + heap).c_str(), stdout);
	benchmark::Shutdown();
	return 0;
}
