/*
 * Walks documents through their next and children links to describe or check them, and catches
 * stdout by pointing its descriptor at a temporary file while a callback runs.
 */
#include "IniTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>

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
	// An empty list may leave anything in tail; only its count must be 0.
	if (list.head != nullptr) {
		EXPECT_EQ(list.tail, last);
	}
}

std::string CaptureStdout(const std::function<void()>& run)
{
	// Text already buffered must go to the old stdout first, or it would land in the sink.
	std::fflush(stdout);
	FILE* sink = std::tmpfile();
	if (sink == nullptr) {
		ADD_FAILURE() << "no temporary file";
		return "";
	}
	const int saved = dup(STDOUT_FILENO);
	dup2(fileno(sink), STDOUT_FILENO);
	run();
	// Flushed before the descriptor is restored, else output still buffered would miss the sink.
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
