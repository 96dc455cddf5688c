/*
 * Writes an object's run-time class name into a message and later compares an archive's names with
 * an expected one, so that each class's Instantiate can turn down archives of other classes.
 */
#include <Archivable.h>

#include <Message.h>

#include <cstdlib>
#include <cstring>
#include <cxxabi.h>
#include <memory>
#include <string>
#include <typeinfo>

BArchivable::BArchivable() = default;

BArchivable::BArchivable(BMessage*) {}

BArchivable::~BArchivable() = default;

status_t BArchivable::Archive(BMessage* into, bool) const
{
	if (into == nullptr)
		return B_BAD_VALUE;
	const char* mangled = typeid(*this).name();
	int status = 0;
	// __cxa_demangle returns malloc memory, hence free as the deleter; when it fails, the mangled
	// name is stored instead.
	std::unique_ptr<char, decltype(&std::free)> demangled(
	        abi::__cxa_demangle(mangled, nullptr, nullptr, &status), &std::free);
	return into->AddString("class", status == 0 && demangled ? demangled.get() : mangled);
}

BArchivable* BArchivable::Instantiate(BMessage*)
{
	return nullptr;
}

bool validate_instantiation(BMessage* archive, const char* className)
{
	if (archive == nullptr || className == nullptr)
		return false;
	const char* value = nullptr;
	for (int32 i = 0; archive->FindString("class", i, &value) == B_OK; i++) {
		if (std::strcmp(value, className) == 0)
			return true;
	}
	return false;
}
