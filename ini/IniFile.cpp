#include "IniFile.h"

#include "IniFaults.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <new>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using IniFaults::Fail;
using IniFaults::Point;

[[noreturn]] void OutOfMemory()
{
	throw IniFile::EInsufficientMemory();
}

// Every block and object of the engine is made through these, so that a test build can make
// any one of them fail.
void* AllocateBlock(size_t size)
{
	if (Fail(Point::Allocation))
		return nullptr;
	// malloc(0) may return null, which must not read as exhaustion.
	return std::malloc(size == 0 ? 1 : size);
}

void* GrowBlock(void* block, size_t size)
{
	if (Fail(Point::Allocation))
		return nullptr;
	return std::realloc(block, size);
}

template <class T, class... Args> T* Create(Args&&... args)
{
	if (Fail(Point::Allocation))
		OutOfMemory();
	// A constructor that throws hands the memory back through the nothrow delete.
	T* object = new (std::nothrow) T(std::forward<Args>(args)...);
	if (object == nullptr)
		OutOfMemory();
	return object;
}

struct FreeBlock {
	void operator()(void* block) const { std::free(block); }
};
using TextPtr = std::unique_ptr<char, FreeBlock>;

struct CloseFile {
	void operator()(FILE* file) const { std::fclose(file); }
};
using FilePtr = std::unique_ptr<FILE, CloseFile>;

char* NewText(size_t length)
{
	char* text = static_cast<char*>(AllocateBlock(length + 1));
	if (text == nullptr)
		OutOfMemory();
	return text;
}

char* DuplicateText(const char* text)
{
	size_t length = std::strlen(text);
	char* copy = NewText(length);
	std::memcpy(copy, text, length + 1);
	return copy;
}

// Moves every node of from to the end of the empty list to.
void TakeNodes(NodeList& to, NodeList& from)
{
	std::swap(to.count, from.count);
	std::swap(to.head, from.head);
	std::swap(to.tail, from.tail);
}

const char* TextOrEmpty(const char* text)
{
	return text != nullptr ? text : "";
}

// The reader's scanner over one line that holds no comment.
enum class State {
	LeadingBlanks,
	InName,
	NameBlanks,
	BeforeValue,
	InValue,
	ValueBlanks,
	BeforeSectionName,
	InSectionName,
	SectionNameBlanks,
};

struct Span {
	size_t start = 0;
	size_t length = 0;
};

// Merges one line into document and returns the current section after it. The spans are cut
// out of the line in place, so a line costs no allocation beyond what the tree keeps.
IniNode* ProcessLine(IniFile& document, char* line, IniNode* section)
{
	if (char* comment = std::strchr(line, ';'))
		*comment = '\0';

	State state = State::LeadingBlanks;
	Span name;
	Span value;
	Span sectionName;
	size_t pending = 0;
	for (size_t i = 0;; i++) {
		const char c = line[i];
		switch (state) {
		case State::LeadingBlanks:
			if (IniFile::IsWhitespace(c))
				break;
			if (IniFile::IsNameStart(c)) {
				name = {i, 1};
				state = State::InName;
				break;
			}
			if (IniFile::IsSectionStart(c)) {
				state = State::BeforeSectionName;
				break;
			}
			return section;
		case State::InName:
			if (IniFile::IsNameChar(c)) {
				name.length++;
				break;
			}
			if (IniFile::IsEquals(c)) {
				state = State::BeforeValue;
				break;
			}
			if (IniFile::IsWhitespace(c)) {
				pending = 1;
				state = State::NameBlanks;
				break;
			}
			return section;
		case State::NameBlanks:
			if (IniFile::IsNameChar(c)) {
				name.length += pending + 1;
				state = State::InName;
				break;
			}
			if (IniFile::IsWhitespace(c)) {
				pending++;
				break;
			}
			if (IniFile::IsEquals(c)) {
				state = State::BeforeValue;
				break;
			}
			return section;
		case State::BeforeValue:
			if (IniFile::IsWhitespace(c))
				break;
			if (IniFile::IsValueChar(c)) {
				value = {i, 1};
				state = State::InValue;
				break;
			}
			return section;
		case State::InValue:
		case State::ValueBlanks:
			if (IniFile::IsValueChar(c)) {
				value.length += state == State::ValueBlanks ? pending + 1 : 1;
				state = State::InValue;
				break;
			}
			if (IniFile::IsWhitespace(c)) {
				pending = state == State::ValueBlanks ? pending + 1 : 1;
				state = State::ValueBlanks;
				break;
			}
			if (IniFile::IsEndOfLine(c)) {
				if (section == nullptr)
					return section;
				// The name ends before the value starts, so cutting it leaves the value whole.
				line[name.start + name.length] = '\0';
				line[value.start + value.length] = '\0';
				IniNode* key = document.FindCreateKey(section, line + name.start);
				key->CopyStr(&key->str, line + value.start);
				return section;
			}
			return section;
		case State::BeforeSectionName:
			if (IniFile::IsWhitespace(c))
				break;
			if (IniFile::IsSectionChar(c)) {
				sectionName = {i, 1};
				state = State::InSectionName;
				break;
			}
			return section;
		case State::InSectionName:
		case State::SectionNameBlanks:
			if (IniFile::IsSectionChar(c)) {
				sectionName.length += state == State::SectionNameBlanks ? pending + 1 : 1;
				state = State::InSectionName;
				break;
			}
			if (IniFile::IsWhitespace(c)) {
				pending = state == State::SectionNameBlanks ? pending + 1 : 1;
				state = State::SectionNameBlanks;
				break;
			}
			if (IniFile::IsSectionEnd(c)) {
				line[sectionName.start + sectionName.length] = '\0';
				return document.FindCreateSection(line + sectionName.start);
			}
			return section;
		}
	}
}

// One step of output; false when it fails.
bool Put(FILE* file, const char* text)
{
	if (Fail(Point::Output))
		return false;
	return std::fputs(text, file) >= 0;
}

bool WriteText(const IniFile& document, FILE* file)
{
	for (const IniNode* section = document.sections.head; section != nullptr; section = section->next) {
		if (!Put(file, "[") || !Put(file, TextOrEmpty(section->name)) || !Put(file, "]\n"))
			return false;
		if (section->children != nullptr) {
			for (const IniNode* key = section->children->head; key != nullptr; key = key->next) {
				if (!Put(file, TextOrEmpty(key->name)) || !Put(file, "=") ||
				    !Put(file, TextOrEmpty(key->str)) || !Put(file, "\n"))
					return false;
			}
		}
		if (!Put(file, "\n"))
			return false;
	}
	return true;
}

// Writes the text, flushes it, syncs a regular file to disk and closes the stream in every
// case; true only when every step succeeded.
bool WriteAndClose(const IniFile& document, FILE* stream)
{
	FilePtr file(stream);
	if (!WriteText(document, file.get()))
		return false;
	if (Fail(Point::Output) || std::fflush(file.get()) != 0)
		return false;
	struct stat info;
	const int fd = fileno(file.get());
	if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && (Fail(Point::Output) || fsync(fd) != 0))
		return false;
	const bool injected = Fail(Point::Output);
	return std::fclose(file.release()) == 0 && !injected;
}

// The part of path up to and including its last "/", or the empty text.
size_t DirectoryLength(const char* path)
{
	const char* slash = std::strrchr(path, '/');
	return slash != nullptr ? static_cast<size_t>(slash - path) + 1 : 0;
}

// The file that a store at path replaces: symbolic links are followed, so that a link stays a
// link and the file it names is replaced. A loop of links ends after a bounded number of hops.
TextPtr ResolveLinks(const char* path)
{
	TextPtr current(DuplicateText(path));
	for (int hop = 0; hop < 40; hop++) {
		struct stat info;
		if (lstat(current.get(), &info) != 0 || !S_ISLNK(info.st_mode))
			break;
		size_t size = info.st_size > 0 ? static_cast<size_t>(info.st_size) + 1 : 256;
		TextPtr target;
		ssize_t length;
		for (;;) {
			target.reset(NewText(size));
			length = readlink(current.get(), target.get(), size);
			if (length < 0 || static_cast<size_t>(length) < size)
				break;
			size *= 2;
		}
		if (length < 0)
			break;
		target.get()[length] = '\0';
		if (target.get()[0] == '/') {
			current = std::move(target);
			continue;
		}
		const size_t directory = DirectoryLength(current.get());
		TextPtr joined(NewText(directory + static_cast<size_t>(length)));
		std::memcpy(joined.get(), current.get(), directory);
		std::memcpy(joined.get() + directory, target.get(), static_cast<size_t>(length) + 1);
		current = std::move(joined);
	}
	return current;
}

// Creates a new file beside target for the text to go to, named into name (which has room for
// the longest name tried), asking for mode; the kernel narrows it by the umask, as it would for
// a new target. Returns the descriptor, or -1 with errno set.
int CreateTemporary(const char* target, mode_t mode, char* name, size_t room)
{
	if (Fail(Point::TemporaryFile)) {
		errno = EACCES;
		return -1;
	}
	const size_t directory = DirectoryLength(target);
	for (unsigned attempt = 0; attempt < 100; attempt++) {
		struct timespec now;
		clock_gettime(CLOCK_REALTIME, &now);
		const unsigned long salt = static_cast<unsigned long>(now.tv_nsec) ^
		                           (static_cast<unsigned long>(getpid()) << 20) ^ (attempt * 2654435761UL);
		std::snprintf(name, room, "%.*s.%s.%08lx~", static_cast<int>(directory), target, target + directory,
		              salt & 0xffffffffUL);
		const int fd = open(name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
		if (fd >= 0 || errno != EEXIST)
			return fd;
	}
	return -1;
}

bool WriteInPlace(const IniFile& document, const char* path)
{
	FILE* file = std::fopen(path, "wt");
	if (file == nullptr)
		return false;
	return WriteAndClose(document, file);
}

// The folder that holds target, as a path of its own.
TextPtr FolderOf(const char* target)
{
	const size_t length = DirectoryLength(target);
	if (length == 0)
		return TextPtr(DuplicateText("."));
	TextPtr folder(NewText(length));
	std::memcpy(folder.get(), target, length);
	folder.get()[length] = '\0';
	return folder;
}

// Makes the rename itself durable. A failure here leaves a complete file under one of the two
// names, so it is not reported.
void SyncFolder(const char* folder)
{
	const int fd = open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
	if (fd < 0)
		return;
	fsync(fd);
	close(fd);
}

bool StoreText(const IniFile& document, const char* path)
{
	TextPtr target = ResolveLinks(path);
	struct stat info;
	// Still a link: a loop of links, or one that cannot be read. Replacing it would lose it.
	if (lstat(target.get(), &info) == 0 && S_ISLNK(info.st_mode))
		return false;
	const bool exists = stat(target.get(), &info) == 0;
	if (exists && S_ISDIR(info.st_mode))
		return false;
	// A device or a pipe cannot be swapped for a renamed file: it takes the text in place.
	if (exists && !S_ISREG(info.st_mode))
		return WriteInPlace(document, target.get());
	// A rename asks only the folder's leave: a file that could not be opened for writing must
	// not be replaced behind its back.
	if (exists && faccessat(AT_FDCWD, target.get(), W_OK, AT_EACCESS) != 0)
		return false;

	// Everything is allocated before the first file is touched, so that running out of memory
	// leaves no temporary behind.
	const size_t room = std::strlen(target.get()) + 16;
	TextPtr temporary(NewText(room));
	TextPtr folder = FolderOf(target.get());
	// Never wider than the file it replaces, not even before its bits are set: whoever opens it
	// in that moment could read all that is written to it later.
	const mode_t mode = exists ? (info.st_mode & 0777) : 0666;
	const int fd = CreateTemporary(target.get(), mode, temporary.get(), room);
	if (fd < 0) {
		// Only a folder that takes no new entries justifies the unsafe way; a full disk must
		// not cost the old file.
		if (errno == EACCES || errno == EPERM || errno == EROFS || errno == ENAMETOOLONG)
			return WriteInPlace(document, target.get());
		return false;
	}
	bool stored = false;
	// A replaced file keeps its permission bits: the settings hold credentials.
	if (!exists || (!Fail(Point::Output) && fchmod(fd, info.st_mode & 07777) == 0)) {
		FILE* file = fdopen(fd, "w");
		if (file == nullptr)
			close(fd);
		else
			stored = WriteAndClose(document, file) && !Fail(Point::Output) &&
			         std::rename(temporary.get(), target.get()) == 0;
	} else {
		close(fd);
	}
	if (!stored) {
		unlink(temporary.get());
		return false;
	}
	SyncFolder(folder.get());
	return true;
}

constexpr char kBlockAlphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-_";

// Characters outside the alphabet decode as 63, like "_".
constexpr std::array<uint8_t, 256> kBlockValues = [] {
	std::array<uint8_t, 256> values{};
	values.fill(63);
	for (uint8_t i = 0; i < 64; i++)
		values[static_cast<unsigned char>(kBlockAlphabet[i])] = i;
	return values;
}();

uint8_t BlockValue(char c)
{
	return kBlockValues[static_cast<unsigned char>(c)];
}

} // namespace

// IniNode

IniNode::IniNode() : IniNode("", "") {}

IniNode::IniNode(const char* nameText, const char* valueText)
    : name(nullptr), str(nullptr), children(nullptr), next(nullptr)
{
	children = Create<NodeList>();
	try {
		SetName(nameText);
		SetStr(valueText);
	} catch (...) {
		DeleteStr(name);
		delete children;
		throw;
	}
}

IniNode::IniNode(const IniNode& other) : name(nullptr), str(nullptr), children(nullptr), next(nullptr)
{
	try {
		CopyStr(&name, other.name);
		CopyStr(&str, other.str);
		children = other.children != nullptr ? Create<NodeList>(*other.children) : Create<NodeList>();
	} catch (...) {
		DeleteStr(name);
		DeleteStr(str);
		throw;
	}
}

IniNode::~IniNode()
{
	delete children;
	DeleteStr(name);
	DeleteStr(str);
}

IniNode& IniNode::operator=(const IniNode& other)
{
	if (this == &other)
		return *this;
	// Copied first: other may lie in this node's subtree, and a failure leaves this node whole.
	IniNode copy(other);
	std::swap(name, copy.name);
	std::swap(str, copy.str);
	std::swap(children, copy.children);
	return *this;
}

void IniNode::SetName(const char* s)
{
	CopyStr(&name, s);
}

void IniNode::SetStr(const char* s)
{
	CopyStr(&str, s);
}

void IniNode::CopyStr(char** field, const char* src)
{
	if (field == nullptr || src == nullptr)
		return;
	char* copy = DuplicateText(src);
	DeleteStr(*field);
	*field = copy;
}

char* IniNode::AllocStr(unsigned long size)
{
	char* block = static_cast<char*>(AllocateBlock(size));
	if (block == nullptr)
		OutOfMemory();
	return block;
}

void IniNode::DeleteStr(char* s)
{
	std::free(s);
}

void IniNode::PrintContents(const char* indent) const
{
	const char* lead = TextOrEmpty(indent);
	if (str == nullptr || str[0] == '\0')
		std::printf("%s\"%s\"\n", lead, TextOrEmpty(name));
	else
		std::printf("%s\"%s\" >> \"%s\"\n", lead, TextOrEmpty(name), str);
	if (children == nullptr)
		return;
	for (const IniNode* child = children->head; child != nullptr; child = child->next)
		child->PrintContents("  ");
}

// NodeList

NodeList::NodeList() : count(0), head(nullptr), tail(nullptr) {}

NodeList::NodeList(const NodeList& other) : NodeList()
{
	Clone(other);
}

NodeList::~NodeList()
{
	Clear();
}

NodeList& NodeList::operator=(const NodeList& other)
{
	Clone(other);
	return *this;
}

void NodeList::Clone(const NodeList& other)
{
	if (this == &other)
		return;
	// The copies are made before this list lets its nodes go, since other may lie inside one of
	// them; a failure still leaves this list holding the copies made so far.
	NodeList copies;
	try {
		for (const IniNode* node = other.head; node != nullptr; node = node->next)
			copies.Add(Create<IniNode>(*node));
	} catch (...) {
		Clear();
		TakeNodes(*this, copies);
		throw;
	}
	Clear();
	TakeNodes(*this, copies);
}

void NodeList::Add(IniNode* node)
{
	if (node == nullptr)
		return;
	if (head == nullptr)
		head = node;
	else
		tail->next = node;
	tail = node;
	count++;
}

IniNode* NodeList::Add(const char* name)
{
	IniNode* node = Create<IniNode>(name, "");
	Add(node);
	return node;
}

IniNode* NodeList::Remove()
{
	IniNode* node = head;
	if (node == nullptr)
		return nullptr;
	head = node->next;
	if (head == nullptr)
		tail = nullptr;
	// Unlinked for good, so the caller may add it to a list again.
	node->next = nullptr;
	count--;
	return node;
}

void NodeList::Clear()
{
	while (IniNode* node = Remove())
		delete node;
}

int32_t NodeList::Count() const
{
	return count;
}

IniNode* NodeList::FindNode(const char* name) const
{
	if (name == nullptr)
		return nullptr;
	for (IniNode* node = head; node != nullptr; node = node->next) {
		if (node->name != nullptr && std::strcmp(node->name, name) == 0)
			return node;
	}
	return nullptr;
}

// IniFile: the document

IniFile::IniFile() = default;

IniFile::IniFile(const char* path)
{
	Load(path, true);
}

IniFile::IniFile(const IniFile& other) : sections(other.sections) {}

IniFile::~IniFile() = default;

IniFile& IniFile::operator=(const IniFile& other)
{
	if (this == &other)
		return *this;
	NodeList copies(other.sections);
	sections.Clear();
	TakeNodes(sections, copies);
	return *this;
}

void IniFile::Clear()
{
	sections.Clear();
}

IniNode* IniFile::AddSection(const char* name)
{
	return sections.Add(name);
}

IniNode* IniFile::AddKey(IniNode* sectionNode, const char* key)
{
	if (sectionNode == nullptr || sectionNode->children == nullptr)
		return nullptr;
	return sectionNode->children->Add(key);
}

IniNode* IniFile::FindSection(const char* name) const
{
	return sections.FindNode(name);
}

IniNode* IniFile::FindCreateSection(const char* name)
{
	IniNode* section = FindSection(name);
	return section != nullptr ? section : AddSection(name);
}

IniNode* IniFile::FindKey(const IniNode* sectionNode, const char* key) const
{
	if (sectionNode == nullptr || sectionNode->children == nullptr)
		return nullptr;
	return sectionNode->children->FindNode(key);
}

IniNode* IniFile::FindKey(const char* section, const char* key) const
{
	return FindKey(FindSection(section), key);
}

IniNode* IniFile::FindCreateKey(IniNode* sectionNode, const char* key)
{
	if (sectionNode == nullptr)
		return nullptr;
	IniNode* node = FindKey(sectionNode, key);
	return node != nullptr ? node : AddKey(sectionNode, key);
}

IniNode* IniFile::FindCreateKey(char* section, const char* key)
{
	return FindCreateKey(FindSection(section), key);
}

// IniFile: the text format

bool IniFile::Load(const char* path, bool throwFileError)
{
	FilePtr file(path != nullptr ? std::fopen(path, "rt") : nullptr);
	if (file == nullptr) {
		if (throwFileError)
			throw EFileError();
		return false;
	}
	// Every load starts outside any section, so that keys at the top of a file never join a
	// section of an earlier load.
	IniNode* section = nullptr;
	while (!std::feof(file.get()) && !std::ferror(file.get())) {
		char* text = nullptr;
		if (!ReadLine(file.get(), &text))
			break;
		TextPtr line(text);
		section = ProcessLine(*this, line.get(), section);
	}
	return true;
}

bool IniFile::Store(const char* path, bool throwFileError)
{
	const bool stored = path != nullptr && StoreText(*this, path);
	if (!stored && throwFileError)
		throw EFileError();
	return stored;
}

bool IniFile::ReadLine(FILE* file, char** line)
{
	TextPtr buffer;
	size_t length = 0;
	size_t capacity = 0;
	for (;;) {
		// The stream belongs to this one call, so the unlocked read is safe.
		const int c = getc_unlocked(file);
		if (c == EOF || c == '\n' || c == '\r')
			break;
		if (length + 1 >= capacity) {
			const size_t grown = capacity == 0 ? 64 : capacity * 2;
			void* block = GrowBlock(buffer.get(), grown);
			if (block == nullptr)
				OutOfMemory();
			(void)buffer.release();
			buffer.reset(static_cast<char*>(block));
			capacity = grown;
		}
		buffer.get()[length++] = static_cast<char>(c);
	}
	if (buffer == nullptr)
		buffer.reset(NewText(0));
	buffer.get()[length] = '\0';
	*line = buffer.release();
	return true;
}

bool IniFile::IsWhitespace(char c)
{
	return c == ' ' || c == '\t';
}

bool IniFile::IsEndOfLine(char c)
{
	return c == '\0';
}

bool IniFile::IsEquals(char c)
{
	return c == '=';
}

bool IniFile::IsSectionStart(char c)
{
	return c == '[';
}

bool IniFile::IsSectionEnd(char c)
{
	return c == ']';
}

bool IniFile::IsValueChar(char c)
{
	return c != ' ' && c != '\t' && c != '\n' && c != '\r' && c != '\0';
}

bool IniFile::IsNameChar(char c)
{
	return IsValueChar(c) && !IsEquals(c);
}

bool IniFile::IsNameStart(char c)
{
	return IsNameChar(c) && !IsSectionStart(c);
}

bool IniFile::IsSectionChar(char c)
{
	return IsValueChar(c) && !IsSectionEnd(c);
}

void IniFile::PrintContents() const
{
	for (const IniNode* section = sections.head; section != nullptr; section = section->next)
		section->PrintContents("");
}

// IniFile: typed values

char* IniFile::ReadString(const char* section, const char* key, const char* defaultText) const
{
	const IniNode* node = FindKey(section, key);
	const char* text = node != nullptr && node->str != nullptr ? node->str : defaultText;
	return text != nullptr ? DuplicateText(text) : nullptr;
}

char* IniFile::ReadString(const char* section, const char* key, char* buffer, uint32_t size,
                          const char* defaultText) const
{
	const IniNode* node = FindKey(section, key);
	const char* text = node != nullptr && node->str != nullptr ? node->str : defaultText;
	if (text == nullptr)
		return nullptr;
	if (size == 0)
		return buffer;
	const size_t length = std::min<size_t>(std::strlen(text), size);
	std::memcpy(buffer, text, length);
	std::memset(buffer + length, 0, size - length);
	return buffer;
}

int32_t IniFile::ReadInt(const char* section, const char* key, int32_t defaultValue) const
{
	char rendered[16];
	std::snprintf(rendered, sizeof rendered, "%d", static_cast<int>(defaultValue));
	TextPtr text(ReadString(section, key, rendered));
	int value;
	return std::sscanf(text.get(), "%d", &value) == 1 ? value : defaultValue;
}

float IniFile::ReadFloat(const char* section, const char* key, float defaultValue) const
{
	char rendered[64];
	std::snprintf(rendered, sizeof rendered, "%f", static_cast<double>(defaultValue));
	TextPtr text(ReadString(section, key, rendered));
	float value;
	return std::sscanf(text.get(), "%f", &value) == 1 ? value : defaultValue;
}

bool IniFile::ReadBool(const char* section, const char* key, bool defaultValue) const
{
	TextPtr text(ReadString(section, key, defaultValue ? "1" : "0"));
	int value;
	return std::sscanf(text.get(), "%d", &value) == 1 ? value != 0 : defaultValue;
}

uint32_t IniFile::ReadData(const char* section, const char* key, void** data) const
{
	*data = nullptr;
	const IniNode* node = FindKey(section, key);
	if (node == nullptr || node->str == nullptr)
		return 0;
	const uint32_t length = static_cast<uint32_t>(std::min<size_t>(std::strlen(node->str), UINT32_MAX));
	const uint32_t size = 3 * (length / 4);
	if (size == 0)
		return 0;
	void* buffer = AllocateBlock(size);
	if (buffer == nullptr)
		OutOfMemory();
	*data = buffer;
	return DecodeData(node->str, length, buffer, size);
}

uint32_t IniFile::ReadData(const char* section, const char* key, void* buffer, uint32_t size) const
{
	const IniNode* node = FindKey(section, key);
	if (node == nullptr || node->str == nullptr)
		return 0;
	const uint32_t length = static_cast<uint32_t>(std::min<size_t>(std::strlen(node->str), UINT32_MAX));
	return DecodeData(node->str, length, buffer, size);
}

void IniFile::WriteString(const char* section, const char* key, const char* text)
{
	IniNode* node = FindCreateKey(FindCreateSection(section), key);
	node->CopyStr(&node->str, text);
}

void IniFile::WriteInt(const char* section, const char* key, int32_t value)
{
	char text[16];
	std::snprintf(text, sizeof text, "%d", static_cast<int>(value));
	WriteString(section, key, text);
}

void IniFile::WriteFloat(const char* section, const char* key, float value)
{
	// The most negative finite float takes 47 characters.
	char text[64];
	std::snprintf(text, sizeof text, "%f", static_cast<double>(value));
	WriteString(section, key, text);
}

void IniFile::WriteBool(const char* section, const char* key, bool value)
{
	WriteInt(section, key, value ? 1 : 0);
}

void IniFile::WriteData(const char* section, const char* key, const void* data, uint32_t size)
{
	IniNode* node = FindCreateKey(FindCreateSection(section), key);
	const size_t full = size / 3;
	const size_t leftover = size % 3;
	const size_t length = 8 + 4 * (full + (leftover != 0 ? 1 : 0));
	char* text = NewText(length);

	const uint8_t header[6] = {static_cast<uint8_t>(size),
	                           static_cast<uint8_t>(size >> 8),
	                           static_cast<uint8_t>(size >> 16),
	                           static_cast<uint8_t>(size >> 24),
	                           0,
	                           0};
	EncodeBlockToString(header, text);
	EncodeBlockToString(header + 3, text + 4);
	if (size != 0) {
		const uint8_t* bytes = static_cast<const uint8_t*>(data);
		for (size_t i = 0; i < full; i++)
			EncodeBlockToString(bytes + 3 * i, text + 8 + 4 * i);
		if (leftover != 0) {
			// Never read past the caller's bytes.
			uint8_t scratch[3] = {0, 0, 0};
			std::memcpy(scratch, bytes + 3 * full, leftover);
			EncodeBlockToString(scratch, text + 8 + 4 * full);
		}
	}
	text[length] = '\0';
	node->DeleteStr(node->str);
	node->str = text;
}

void IniFile::EncodeBlockToString(const uint8_t* block, char* text)
{
	text[0] = kBlockAlphabet[block[0] >> 2];
	text[1] = kBlockAlphabet[((block[0] & 0x03) << 4) | (block[1] >> 4)];
	text[2] = kBlockAlphabet[((block[1] & 0x0f) << 2) | (block[2] >> 6)];
	text[3] = kBlockAlphabet[block[2] & 0x3f];
}

void IniFile::DecodeBlockToBuffer(const char* text, uint8_t* block) const
{
	const unsigned s0 = BlockValue(text[0]);
	const unsigned s1 = BlockValue(text[1]);
	const unsigned s2 = BlockValue(text[2]);
	const unsigned s3 = BlockValue(text[3]);
	block[0] = static_cast<uint8_t>((s0 << 2) | (s1 >> 4));
	block[1] = static_cast<uint8_t>((s1 << 4) | (s2 >> 2));
	block[2] = static_cast<uint8_t>((s2 << 6) | s3);
}

uint32_t IniFile::DecodeData(const char* text, uint32_t length, void* buffer, uint32_t bufferSize) const
{
	const uint32_t groups = length / 4;
	if (groups < 2)
		return 0;
	uint8_t header[6];
	DecodeBlockToBuffer(text, header);
	DecodeBlockToBuffer(text + 4, header + 3);
	const uint32_t stored = static_cast<uint32_t>(header[0]) | (static_cast<uint32_t>(header[1]) << 8) |
	                        (static_cast<uint32_t>(header[2]) << 16) |
	                        (static_cast<uint32_t>(header[3]) << 24);
	const uint32_t count = std::min({stored, 3 * (groups - 2), bufferSize});

	uint8_t* out = static_cast<uint8_t*>(buffer);
	const char* body = text + 8;
	const size_t full = count / 3;
	for (size_t i = 0; i < full; i++)
		DecodeBlockToBuffer(body + 4 * i, out + 3 * i);
	if (count % 3 != 0) {
		// The last group may carry bytes the buffer has no room for.
		uint8_t scratch[3];
		DecodeBlockToBuffer(body + 4 * full, scratch);
		std::memcpy(out + 3 * full, scratch, count % 3);
	}
	return count;
}
