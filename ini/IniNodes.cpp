#include "IniFile.h"

#include "IniMemory.h"
#include "IniNodes.h"
#include "IniSlots.h"
#include "NodeIndex.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

using IniMemory::Create;
using IniMemory::DuplicateText;
using IniMemory::OutOfMemory;
using IniMemory::TextOrEmpty;

void IniNodes::TakeNodes(NodeList& to, NodeList& from)
{
	NodeIndex::Drop(to);
	std::swap(to.count, from.count);
	std::swap(to.head, from.head);
	std::swap(to.tail, from.tail);
	// The index moves with the nodes, so that the list that takes them is searched at once.
	std::swap(to.fIndex, from.fIndex);
}

namespace {

using IniSlots::Kind;

// Replaces *field by a copy of src, then frees the old text; nothing for a null src or field.
void ReplaceText(char** field, const char* src)
{
	if (field == nullptr || src == nullptr)
		return;
	char* copy = DuplicateText(src);
	std::free(*field);
	*field = copy;
}

// The plain form of new has to throw on exhaustion, which Take reports as null.
void* TakeOrThrow(Kind kind, std::size_t size)
{
	void* object = IniSlots::Take(kind, size);
	if (object == nullptr)
		throw std::bad_alloc();
	return object;
}

} // namespace

void* IniNode::operator new(std::size_t size)
{
	return TakeOrThrow(Kind::Node, size);
}

void* IniNode::operator new(std::size_t size, const std::nothrow_t&) noexcept
{
	return IniSlots::Take(Kind::Node, size);
}

void IniNode::operator delete(void* node, std::size_t size) noexcept
{
	IniSlots::Give(Kind::Node, node, size);
}

void IniNode::operator delete(void* node, const std::nothrow_t&) noexcept
{
	IniSlots::GiveUnsized(Kind::Node, node);
}

void* NodeList::operator new(std::size_t size)
{
	return TakeOrThrow(Kind::List, size);
}

void* NodeList::operator new(std::size_t size, const std::nothrow_t&) noexcept
{
	return IniSlots::Take(Kind::List, size);
}

void NodeList::operator delete(void* list, std::size_t size) noexcept
{
	IniSlots::Give(Kind::List, list, size);
}

void NodeList::operator delete(void* list, const std::nothrow_t&) noexcept
{
	IniSlots::GiveUnsized(Kind::List, list);
}

IniNode::IniNode() : IniNode("", "") {}

IniNode::IniNode(const char* nameText, const char* valueText)
    : name(nullptr), str(nullptr), children(nullptr), next(nullptr)
{
	children = Create<NodeList>();
	try {
		// As SetName and SetStr, but a node in no list changes no index.
		ReplaceText(&name, nameText);
		ReplaceText(&str, valueText);
	} catch (...) {
		DeleteStr(name);
		delete children;
		throw;
	}
}

IniNode::IniNode(const IniNode& other) : name(nullptr), str(nullptr), children(nullptr), next(nullptr)
{
	try {
		ReplaceText(&name, other.name);
		ReplaceText(&str, other.str);
		children = other.children != nullptr ? Create<NodeList>(*other.children) : Create<NodeList>();
	} catch (...) {
		DeleteStr(name);
		DeleteStr(str);
		throw;
	}
}

IniNode::~IniNode()
{
	// A node that its list's Clear does not destroy may have left the list by hand: no index may
	// reach it any more.
	if (!NodeIndex::Clearing::Now())
		NodeIndex::Unsettle();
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
	NodeIndex::Unsettle();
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
	ReplaceText(field, src);
	// Any field but this node's value may be a name in an indexed list.
	if (field != &str)
		NodeIndex::Unsettle();
}

char* IniNode::AllocStr(unsigned long size)
{
	char* block = static_cast<char*>(IniMemory::AllocateBlock(size));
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

NodeList::NodeList() : count(0), head(nullptr), tail(nullptr) {}

NodeList::NodeList(const NodeList& other) : NodeList()
{
	Clone(other);
}

NodeList::~NodeList()
{
	Clear();
}

namespace {

// A list that reaches these counts without an index has one made: at the first, and again at
// each power of two when memory was short before.
bool IsTimeToIndex(int32_t count)
{
	return count == NodeIndex::kIndexFrom || (count > NodeIndex::kIndexFrom && (count & (count - 1)) == 0);
}

} // namespace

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
		IniNodes::TakeNodes(*this, copies);
		throw;
	}
	Clear();
	IniNodes::TakeNodes(*this, copies);
}

void NodeList::Add(IniNode* node)
{
	if (node != nullptr)
		IniNodes::Add(*this, node, fIndex != nullptr ? NodeIndex::Hash(node->name) : 0);
}

void IniNodes::Add(NodeList& list, IniNode* node, uint32_t hash)
{
	if (node == nullptr)
		return;
	NodeIndex* index = list.fIndex;
	const bool indexed = index != nullptr && index->InSync(list);
	if (list.head == nullptr)
		list.head = node;
	else
		list.tail->next = node;
	list.tail = node;
	list.count++;
	if (indexed) {
		if (index->Appended(node, hash))
			index->Saw(list);
		else
			NodeIndex::Drop(list);
	} else if (index == nullptr && IsTimeToIndex(list.count)) {
		NodeIndex::Make(list);
	}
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
	const bool indexed = fIndex != nullptr && fIndex->InSync(*this);
	head = node->next;
	if (head == nullptr)
		tail = nullptr;
	// Unlinked for good, so the caller may add it to a list again.
	node->next = nullptr;
	count--;
	if (indexed) {
		fIndex->RemovedHead(node);
		fIndex->Saw(*this);
	}
	return node;
}

void NodeList::Clear()
{
	NodeIndex::Drop(*this);
	NodeIndex::Clearing clearing;
	while (IniNode* node = Remove())
		delete node;
}

int32_t NodeList::Count() const
{
	return count;
}

IniNode* NodeList::FindNode(const char* name) const
{
	uint32_t hash;
	return IniNodes::FindNode(*this, name, &hash);
}

IniNode* IniNodes::FindNode(const NodeList& list, const char* name, uint32_t* hash)
{
	*hash = 0;
	if (name == nullptr)
		return nullptr;
	// Fields changed behind the index leave it unsure: it is made again from the links.
	if (list.fIndex != nullptr ? !list.fIndex->InSync(list) : list.count >= NodeIndex::kIndexFrom)
		NodeIndex::Make(list);
	if (list.fIndex != nullptr) {
		*hash = NodeIndex::Hash(name);
		return list.fIndex->Find(list, name, *hash);
	}
	// Most names of a list differ from the one sought in their first byte: those cost no call.
	const char first = name[0];
	for (IniNode* node = list.head; node != nullptr; node = node->next) {
		if (node->name != nullptr && node->name[0] == first && std::strcmp(node->name, name) == 0)
			return node;
	}
	return nullptr;
}
