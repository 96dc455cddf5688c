// Reading the lists that a peer sends (a panel's calls, a notification server's replies) at a cost
// that grows with what the peer asks, one element at a time and no further than a bound that no
// real client comes near: past it the call is refused with LimitsExceeded, unread. Names that the
// reader does not know are passed over, never kept. Every other thread's work waits while the
// bus's thread reads, so that one peer's message must not cost more than a moment.
//
// On the bus's thread (BusLoop.h), with the message at the value to read.
#pragma once

#include <SupportDefs.h>

#include <systemd/sd-bus.h>

#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace DeskbarHost {

// The longest lists that are read. Panels send a dozen property names, the ids of one menu, and
// the events of one person's action.
constexpr size_t kMostNames = 64;
constexpr size_t kMostIds = 1024;
constexpr size_t kMostEvents = 64;
// How many values an event's data may hold, its containers' elements counted one by one.
constexpr size_t kMostDataValues = 64;

// Looked up by a string_view, so that a name is copied only when it is known.
typedef std::set<std::string, std::less<>> NameSet;

// The names a list of strings asked for, of those the reader knows. An empty list asks for all.
struct NameChoice {
	bool all = true;
	NameSet names;

	bool Includes(std::string_view name) const { return all || names.find(name) != names.end(); }
};

// Reads an "as": the strings of `known` that it holds go into *choice, the others are passed
// over. A list of more than `most` strings is refused (*choice then holds what was read before);
// a value of another type fails with -ENXIO. What the sd-bus calls return: negative on failure,
// with the reason in *error where there is one to give (error may be null).
int ReadNames(sd_bus_message* m, const NameSet& known, size_t most, NameChoice* choice, sd_bus_error* error);

// Reads an "ai" of at most `most` ids.
int ReadIds(sd_bus_message* m, size_t most, std::vector<int32>* ids, sd_bus_error* error);

// Passes over the next value, whatever its type, counting each value inside it against *budget;
// refused when the budget runs out. An array of numbers counts as one value: it is passed over
// whole.
int SkipValue(sd_bus_message* m, size_t* budget, sd_bus_error* error);

} // namespace DeskbarHost
