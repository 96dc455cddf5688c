#include "IniTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include <unistd.h>

std::string Describe(const IniFile& document)
{
	std::string text;
	for (const IniNode* section = document.sections.head; section != nullptr; section = section->next) {
		if (!text.empty())
			text += ";";
		text += "[" + std::string(section->name) + "]";
		for (const IniNode* key = section->children->head; key != nullptr; key = key->next)
			text += ";" + std::string(key->name) + "=" + key->str;
	}
	return text;
}

void CheckTree(const NodeList& list)
{
	int32_t chained = 0;
	const IniNode* last = nullptr;
	for (const IniNode* node = list.head; node != nullptr; node = node->next) {
		chained++;
		last = node;
		EXPECT_NE(node->name, nullptr);
		EXPECT_NE(node->str, nullptr);
		ASSERT_NE(node->children, nullptr);
		CheckTree(*node->children);
	}
	EXPECT_EQ(list.count, chained);
	if (list.head != nullptr) {
		EXPECT_EQ(list.tail, last);
	}
}

TempDir::TempDir()
{
	std::string pattern = (std::filesystem::temp_directory_path() / "ini-test-XXXXXX").string();
	std::vector<char> name(pattern.begin(), pattern.end());
	name.push_back('\0');
	if (mkdtemp(name.data()) == nullptr)
		ADD_FAILURE() << "no temporary folder";
	path = name.data();
}

TempDir::~TempDir()
{
	std::error_code ignored;
	std::filesystem::remove_all(path, ignored);
}

std::string TempDir::Listing() const
{
	std::vector<std::string> names;
	for (const auto& entry : std::filesystem::directory_iterator(path))
		names.push_back(entry.path().filename().string());
	std::sort(names.begin(), names.end());
	std::string text;
	for (const auto& name : names)
		text += (text.empty() ? "" : " ") + name;
	return text;
}

void WriteFile(const std::string& path, const std::string& bytes)
{
	std::ofstream out(path, std::ios::binary | std::ios::trunc);
	out << bytes;
	ASSERT_TRUE(out.good()) << path;
}

std::string ReadFile(const std::string& path)
{
	std::ifstream in(path, std::ios::binary);
	return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string CaptureStdout(const std::function<void()>& run)
{
	std::fflush(stdout);
	FILE* sink = std::tmpfile();
	if (sink == nullptr) {
		ADD_FAILURE() << "no temporary file";
		return "";
	}
	const int saved = dup(STDOUT_FILENO);
	dup2(fileno(sink), STDOUT_FILENO);
	run();
	std::fflush(stdout);
	dup2(saved, STDOUT_FILENO);
	close(saved);
	std::string text;
	std::rewind(sink);
	for (int c; (c = std::fgetc(sink)) != EOF;)
		text += static_cast<char>(c);
	std::fclose(sink);
	return text;
}
