/*
 * Reads values from a peer's message against a limit and stops at the first failure or excess.
 * ReadNames and SkipValue check before each element, ReadIds checks a whole block's length before
 * it copies. None of them rewinds the message after a failure, so the caller must give up on it.
 */
#include "PeerArguments.h"

#include <cerrno>
#include <cstring>

namespace DeskbarHost {

namespace {

// sd_bus_error_setf returns the negative errno that belongs to the error's name, so the result can
// be returned as it is.
int Refuse(sd_bus_error* error, size_t most)
{
	return sd_bus_error_setf(error, SD_BUS_ERROR_LIMITS_EXCEEDED, "More than %zu values in one list", most);
}

// The types whose arrays sd-bus hands over as one block of memory, without a look at each element.
bool Trivial(char type)
{
	// strchr also finds a string's closing null, hence the test for it first.
	return type != '\0' && std::strchr("ybnqiuxtd", type) != nullptr;
}

bool Container(char type)
{
	return type == SD_BUS_TYPE_ARRAY || type == SD_BUS_TYPE_VARIANT || type == SD_BUS_TYPE_STRUCT ||
	       type == SD_BUS_TYPE_DICT_ENTRY;
}

} // namespace

int ReadNames(sd_bus_message* m, const NameSet& known, size_t most, NameChoice* choice, sd_bus_error* error)
{
	choice->all = true;
	choice->names.clear();
	int r = sd_bus_message_enter_container(m, SD_BUS_TYPE_ARRAY, "s");
	if (r <= 0)
		return r < 0 ? r : -ENXIO;
	size_t count = 0;
	while ((r = sd_bus_message_at_end(m, 0)) == 0) {
		// Tested only when another element is there: exactly `most` names pass, and the next one
		// is refused unread.
		if (count == most)
			return Refuse(error, most);
		const char* name = nullptr;
		r = sd_bus_message_read_basic(m, SD_BUS_TYPE_STRING, &name);
		if (r < 0)
			return r;
		count++;
		// Cleared by unknown names too: a list of nothing but unknown names chooses none, not all.
		choice->all = false;
		// Only a name that the reader knows is copied.
		auto found = known.find(std::string_view(name));
		if (found != known.end())
			choice->names.insert(*found);
	}
	if (r < 0)
		return r;
	return sd_bus_message_exit_container(m);
}

int ReadIds(sd_bus_message* m, size_t most, std::vector<int32>* ids, sd_bus_error* error)
{
	ids->clear();
	const void* data = nullptr;
	size_t size = 0;
	// An array of numbers comes as one block: its length is known before anything in it is read.
	int r = sd_bus_message_read_array(m, SD_BUS_TYPE_INT32, &data, &size);
	if (r < 0)
		return r;
	size_t count = size / sizeof(int32);
	if (count > most)
		return Refuse(error, most);
	ids->resize(count);
	if (count > 0)
		std::memcpy(ids->data(), data, count * sizeof(int32));
	return 1;
}

// Goes down into containers by calling itself with the same budget, which therefore limits the
// depth as well as the number of values. A container costs one itself: an array of three strings
// takes 4.
int SkipValue(sd_bus_message* m, size_t* budget, sd_bus_error* error)
{
	char type = 0;
	const char* contents = nullptr;
	int r = sd_bus_message_peek_type(m, &type, &contents);
	if (r <= 0)
		return r < 0 ? r : -ENXIO;
	if (*budget == 0)
		return sd_bus_error_setf(error, SD_BUS_ERROR_LIMITS_EXCEEDED, "A value of more than %zu parts",
		                         kMostDataValues);
	--*budget;
	// Holds for an array whose elements are plain numbers, such as "ay", and not for one of
	// structs.
	if (type == SD_BUS_TYPE_ARRAY && Trivial(contents[0]) && contents[1] == '\0') {
		const void* data = nullptr;
		size_t size = 0;
		return sd_bus_message_read_array(m, contents[0], &data, &size);
	}
	if (!Container(type)) {
		const char signature[2] = {type, '\0'};
		return sd_bus_message_skip(m, signature);
	}
	r = sd_bus_message_enter_container(m, type, contents);
	if (r < 0)
		return r;
	while ((r = sd_bus_message_at_end(m, 0)) == 0) {
		r = SkipValue(m, budget, error);
		if (r < 0)
			return r;
	}
	if (r < 0)
		return r;
	return sd_bus_message_exit_container(m);
}

} // namespace DeskbarHost
