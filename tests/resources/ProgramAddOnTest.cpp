// The sample program's one file used both ways: started as a program and loaded as an add-on,
// plus its resources as the lister prints them.
#include "RunProcess.h"

#include <Entry.h>
#include <Roster.h>

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <dlfcn.h>
#include <string>

namespace {

// Resolves links and relative parts so that the result can be compared with the path the roster
// reports. If realpath fails, the path is used as the build gave it.
std::string SamplePath()
{
	char path[PATH_MAX];
	return realpath(SAMPLE_PROGRAM, path) != nullptr ? path : SAMPLE_PROGRAM;
}

TEST(ProgramAddOnTest, RunsMainWhenStarted)
{
	ProcessResult run = RunProcess({SAMPLE_PROGRAM, "one", "two"});
	ASSERT_TRUE(run.finished) << run.output;
	EXPECT_EQ(run.exitCode, 0) << run.output;
	// The count includes the program's own name, so two arguments make 3.
	EXPECT_EQ(run.output, "main ran with 3 arguments; FindApp found " + SamplePath() + "\n");
}

TEST(ProgramAddOnTest, ExportsItsFunctionsWhenLoaded)
{
	// RTLD_NOW binds every symbol at load, so an unresolved one shows up as a null handle here and
	// not at a later call. RTLD_LOCAL keeps the file's symbols, its `main` among them, out of the
	// lookup for libraries loaded later.
	void* handle = dlopen(SAMPLE_PROGRAM, RTLD_NOW | RTLD_LOCAL);
	ASSERT_NE(handle, nullptr) << dlerror();
	// dlsym returns an untyped address, so the cast must match the exported function's signature
	// exactly; nothing checks it.
	auto twicePlusOne = reinterpret_cast<int (*)(int)>(dlsym(handle, "sample_twice_plus_one"));
	ASSERT_NE(twicePlusOne, nullptr) << dlerror();
	EXPECT_EQ(twicePlusOne(20), 41);

	// Loaded into this process, the file is found by its signature, from the host and from the
	// add-on's own code alike.
	entry_ref ref;
	ASSERT_EQ(be_roster->FindApp("application/x-vnd.Tarnwick.Sample", &ref), B_OK);
	EXPECT_EQ(std::string(ref.path()), SamplePath());
	auto findOwnFile = reinterpret_cast<status_t (*)(char*, size_t)>(dlsym(handle, "sample_find_own_file"));
	ASSERT_NE(findOwnFile, nullptr) << dlerror();
	char path[PATH_MAX] = "";
	ASSERT_EQ(findOwnFile(path, sizeof(path)), B_OK);
	EXPECT_EQ(std::string(path), SamplePath());
	// Both function pointers point into the loaded file and must not be called after this.
	dlclose(handle);
}

TEST(ProgramAddOnTest, ListerPrintsItsResources)
{
	ProcessResult run = RunProcess({LISTRES, SAMPLE_PROGRAM});
	ASSERT_TRUE(run.finished) << run.output;
	EXPECT_EQ(run.exitCode, 0) << run.output;
	// The sizes count each text's terminating zero: the signature is 33 characters plus one, and
	// the two file types take 11 + 10 = 21 bytes. The icon is 16 * 16 = 256 bytes, one for each
	// pixel.
	EXPECT_EQ(run.output, "'MIMS' 1 \"BEOS:APP_SIG\" 34 bytes: \"application/x-vnd.Tarnwick.Sample\"\n"
	                      "'APPF' 1 \"BEOS:APP_FLAGS\" 4 bytes: exclusive launch, argv only (0x0000000a)\n"
	                      "'MIML' 1 \"BEOS:FILE_TYPES\" 21 bytes: \"text/plain\", \"text/html\"\n"
	                      "'MICN' 101 \"BEOS:M:STD_ICON\" 256 bytes: 16 by 16 icon\n"
	                      "    ################\n"
	                      "    #..............#\n"
	                      "    #.@@@@@@@@@@@@.#\n"
	                      "    #.@..........@.#\n"
	                      "    #.@.########.@.#\n"
	                      "    #.@.#......#.@.#\n"
	                      "    #.@.#.@@@@.#.@.#\n"
	                      "    #.@.#.@..@.#.@.#\n"
	                      "    #.@.#.@..@.#.@.#\n"
	                      "    #.@.#.@@@@.#.@.#\n"
	                      "    #.@.#......#.@.#\n"
	                      "    #.@.########.@.#\n"
	                      "    #.@..........@.#\n"
	                      "    #.@@@@@@@@@@@@.#\n"
	                      "    #..............#\n"
	                      "    ################\n"
	                      "    . = 255 (transparent)\n"
	                      "    # = 0\n"
	                      "    @ = 31\n");
}

TEST(ProgramAddOnTest, ListerReportsFilesItCannotRead)
{
	// The second file exists but holds a resource definition as text, so it gets past the check
	// for a missing file and must be refused for its format.
	const struct {
		const char* file;
		const char* message;
	} cases[] = {
	        {"/nonexistent/file", "no such file"},
	        {NEWSPERCH_RDEF, "not an ELF file"},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.file);
		ProcessResult run = RunProcess({LISTRES, c.file});
		ASSERT_TRUE(run.finished);
		EXPECT_EQ(run.exitCode, 1);
		EXPECT_EQ(run.output, std::string("listres: ") + c.file + ": " + c.message + "\n");
	}
}

} // namespace
