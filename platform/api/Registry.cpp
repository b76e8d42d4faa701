/*
 * Passes the C-style registry calls to the installed backend and implements a key tree in memory
 * that can be that backend. A key number is resolved to a tree node, through either the roots or
 * the handle list, and a sub key path is walked down from there. A value read copies stored bytes
 * or runs a producer, whose result waits in the handle between size query and data query. Nodes
 * stay until the registry is destroyed, so handles can hold plain pointers to them. TRegistry
 * closes its current key through the same calls.
 */
#include "Registry.h"

#include "platform/base/SysUtils.h"

#include <algorithm>
#include <cstring>

namespace platform {

namespace {

// Handles count up from 0x1000, far below this range, so a number tells by itself which kind it
// is.
bool isRoot(HKEY key) { return key >= 0x80000000 && key <= 0x80000006; }

} // namespace

LONG RegCreateKeyExA(HKEY key, const char* subKey, DWORD options, DWORD access, HKEY* result)
{
    // A null subKey becomes an empty path, which InProcessRegistry takes as key itself: the caller
    // gets another handle to the same node.
    return Backend<IRegistry>::get().createKey(key, subKey ? subKey : "", options, access, result);
}

LONG RegOpenKeyExA(HKEY key, const char* subKey, DWORD access, HKEY* result)
{
    return Backend<IRegistry>::get().openKey(key, subKey ? subKey : "", access, result);
}

LONG RegQueryValueExA(HKEY key, const char* valueName, DWORD* type, BYTE* data, DWORD* size)
{
    return Backend<IRegistry>::get().queryValue(key, valueName ? valueName : "", type, data, size);
}

LONG RegCloseKey(HKEY key) { return Backend<IRegistry>::get().closeKey(key); }

// One key with its values and sub keys. Map elements keep their address while others come and go,
// and both the Node pointers in handles and the Value addresses used as ids in PendingReads depend
// on that.
struct InProcessRegistry::Node {
    struct Value {
        DWORD type = REG_BINARY;
        std::vector<BYTE> data;
        // The size that queries report for a produced value, whatever length the producer returns.
        DWORD dynamicSize = 0;
        Producer produce;
    };
    // The path below the root, without a leading backslash; empty for the root's own node.
    std::string path;
    std::map<std::string, std::unique_ptr<Node>, LessTextAscii> children;
    std::map<std::string, Value, LessTextAscii> values;
};

InProcessRegistry::InProcessRegistry() = default;
// Defined here because destroying m_roots needs the complete Node, which the header only declares.
InProcessRegistry::~InProcessRegistry() = default;

InProcessRegistry::Node* InProcessRegistry::resolve(HKEY key) const
{
    if (isRoot(key)) {
        // A root's node is made on first use, even by a const lookup such as keyExists, hence the
        // cast. Roots therefore always resolve.
        auto& root = const_cast<InProcessRegistry*>(this)->m_roots[key];
        if (!root)
            root = std::make_unique<Node>();
        return root.get();
    }
    const Handle* handle = const_cast<InProcessRegistry*>(this)->findHandle(key);
    return handle ? handle->node : nullptr;
}

// The pointer goes into m_handles, so opening or closing a key can invalidate it. Look the handle
// up again after calling a producer.
InProcessRegistry::Handle* InProcessRegistry::findHandle(HKEY key)
{
    // The latest opened is the one most often asked for.
    for (auto it = m_handles.rbegin(); it != m_handles.rend(); ++it)
        if (it->key == key)
            return &*it;
    return nullptr;
}

// An empty path gives from itself, and a null from gives null, so keyExists is false for a closed
// handle. Without create, the first absent part ends the walk.
InProcessRegistry::Node* InProcessRegistry::walk(Node* from, std::string_view path,
                                                 bool create) const
{
    Node* node = from;
    std::size_t start = 0;
    while (node && start <= path.size()) {
        std::size_t end = path.find('\\', start);
        if (end == std::string_view::npos)
            end = path.size();
        const std::string_view part = path.substr(start, end - start);
        // After the last part this is size + 1, which ends the loop: for A\B, of size 3, start
        // goes 0, 2, 4.
        start = end + 1;
        // Leading, doubled and trailing backslashes give empty parts, which name no key.
        if (part.empty())
            continue;
        auto it = node->children.find(part);
        if (it == node->children.end()) {
            if (!create)
                return nullptr;
            auto child = std::make_unique<Node>();
            child->path = node->path;
            if (!child->path.empty())
                child->path += '\\';
            child->path += part;
            it = node->children.emplace(std::string(part), std::move(child)).first;
        }
        node = it->second.get();
    }
    return node;
}

HKEY InProcessRegistry::newHandle(Node* node)
{
    const HKEY handle = m_nextHandle++;
    m_handles.push_back(Handle {handle, node, {}});
    return handle;
}

// Missing keys on the path are created. root must be a root key or an open handle, since the node
// is used without a check. The whole Value is replaced, so an earlier producer goes with it.
void InProcessRegistry::setValue(HKEY root, const std::string& keyPath,
                                 const std::string& valueName, DWORD type, std::vector<BYTE> data)
{
    Node* node = walk(resolve(root), keyPath, true);
    forgetProduced();
    Node::Value value;
    value.type = type;
    value.data = std::move(data);
    node->values[valueName] = std::move(value);
}

void InProcessRegistry::setDynamicValue(HKEY root, const std::string& keyPath,
                                        const std::string& valueName, DWORD type, DWORD size,
                                        Producer produce)
{
    Node* node = walk(resolve(root), keyPath, true);
    forgetProduced();
    Node::Value value;
    value.type = type;
    value.dynamicSize = size;
    value.produce = std::move(produce);
    node->values[valueName] = std::move(value);
}

void InProcessRegistry::removeValue(HKEY root, const std::string& keyPath,
                                    const std::string& valueName)
{
    if (Node* node = walk(resolve(root), keyPath, false)) {
        forgetProduced();
        node->values.erase(valueName);
    }
}

// Values produced through open handles are known by their address, which a replaced value
// may take again.
void InProcessRegistry::forgetProduced()
{
    for (Handle& handle : m_handles)
        handle.pending.clear();
}

// The id is only compared, never dereferenced.
auto InProcessRegistry::PendingReads::find(const void* valueId) -> Values::iterator
{
    return std::find_if(m_values.begin(), m_values.end(),
                        [valueId](const auto& value) { return value.first == valueId; });
}

std::optional<std::vector<BYTE>> InProcessRegistry::PendingReads::take(const void* valueId)
{
    const auto held = find(valueId);
    if (held == m_values.end())
        return std::nullopt;
    std::vector<BYTE> bytes = std::move(held->second);
    m_values.erase(held);
    return bytes;
}

// Holds at most one result per value: a second one replaces the first.
void InProcessRegistry::PendingReads::keep(const void* valueId, std::vector<BYTE> bytes)
{
    const auto held = find(valueId);
    if (held != m_values.end())
        held->second = std::move(bytes);
    else
        m_values.emplace_back(valueId, std::move(bytes));
}

bool InProcessRegistry::keyExists(HKEY root, const std::string& keyPath) const
{
    return walk(resolve(root), keyPath, false) != nullptr;
}

// A key that already exists is simply opened. Options and access are ignored.
LONG InProcessRegistry::createKey(HKEY key, const std::string& subKey, DWORD, DWORD, HKEY* result)
{
    *result = 0;
    Node* from = resolve(key);
    if (!from)
        return ERROR_INVALID_HANDLE;
    *result = newHandle(walk(from, subKey, true));
    return ERROR_SUCCESS;
}

LONG InProcessRegistry::openKey(HKEY key, const std::string& subKey, DWORD, HKEY* result)
{
    *result = 0;
    Node* from = resolve(key);
    if (!from)
        return ERROR_INVALID_HANDLE;
    Node* node = walk(from, subKey, false);
    if (!node)
        return ERROR_FILE_NOT_FOUND;
    *result = newHandle(node);
    return ERROR_SUCCESS;
}

LONG InProcessRegistry::queryValue(HKEY key, const std::string& valueName, DWORD* type, BYTE* data,
                                   DWORD* size)
{
    Node* node = resolve(key);
    if (!node)
        return ERROR_INVALID_HANDLE;
    auto it = node->values.find(valueName);
    if (it == node->values.end())
        return ERROR_FILE_NOT_FOUND;
    const Node::Value& value = it->second;
    // A set producer is what marks a value as dynamic.
    if (value.produce)
        return queryDynamic(key, node->path, valueName, &value, value.type, value.dynamicSize,
                            value.produce, type, data, size);
    const auto valueSize = static_cast<DWORD>(value.data.size());
    if (type)
        *type = value.type;
    if (!data) {
        if (size)
            *size = valueSize;
        return ERROR_SUCCESS;
    }
    // With a 4-byte value and *size of 2, *size becomes 4, data stays untouched and the caller can
    // retry with more room.
    if (!size || *size < valueSize) {
        if (size)
            *size = valueSize;
        return ERROR_MORE_DATA;
    }
    if (m_observer)
        m_observer(node->path, valueName);
    // An empty value's data() may be null, which memcpy must not get even for 0 bytes.
    if (valueSize > 0)
        std::memcpy(data, value.data.data(), valueSize);
    *size = valueSize;
    return ERROR_SUCCESS;
}

// The value is produced once for the queries of one read (sizes, then the data) through one
// handle: whether it is there is then known from the production itself, with no check of its
// own on every query. The data query hands it over, so the next read produces anew.
LONG InProcessRegistry::queryDynamic(HKEY key, const std::string& path,
                                     const std::string& valueName, const void* valueId,
                                     DWORD valueType, DWORD valueSize, const Producer& produce,
                                     DWORD* type, BYTE* data, DWORD* size)
{
    std::optional<std::vector<BYTE>> bytes;
    // Taken out even for a size query, which puts it back below; a data query does not, and that
    // ends the read.
    if (Handle* handle = findHandle(key))
        bytes = handle->pending.take(valueId);
    // Room is judged by the declared size, as the producer may not have run yet.
    const bool asksData = data != nullptr && size != nullptr && *size >= valueSize;
    if (asksData && m_observer)
        m_observer(path, valueName);
    if (!bytes)
        bytes = produce();
    // Nothing to give reads as absent, and is not remembered: the next query asks again.
    if (!bytes)
        return ERROR_FILE_NOT_FOUND;
    if (type)
        *type = valueType;
    if (!asksData) {
        if (size)
            *size = valueSize;
        // A size query, or too small a buffer: the value stays produced for the data query.
        // Looked up again: a producer may have opened or closed keys meanwhile.
        if (Handle* handle = findHandle(key))
            handle->pending.keep(valueId, std::move(*bytes));
        return data ? ERROR_MORE_DATA : ERROR_SUCCESS;
    }
    // The producer is not held to the declared size, so the buffer bounds the copy. With 4
    // declared, 16 bytes of room and 6 produced, 6 are copied and reported.
    const DWORD n = std::min<DWORD>(static_cast<DWORD>(bytes->size()), *size);
    std::memcpy(data, bytes->data(), n);
    *size = n;
    return ERROR_SUCCESS;
}

LONG InProcessRegistry::closeKey(HKEY key)
{
    const Handle* handle = findHandle(key);
    if (!handle)
        return ERROR_INVALID_HANDLE;
    // The pointer's offset from data() is the index to erase. Results still waiting in the handle
    // go with it.
    m_handles.erase(m_handles.begin() + (handle - m_handles.data()));
    return ERROR_SUCCESS;
}

TRegistry::TRegistry() = default;

TRegistry::~TRegistry() { CloseKey(); }

void TRegistry::SetRootKey(HKEY root)
{
    // The open key belongs to the old root, so a change of root closes it; setting the same root
    // again leaves it open.
    if (root != m_rootKey) {
        CloseKey();
        m_rootKey = root;
    }
}

void TRegistry::CloseKey()
{
    // 0 means no open key, so repeated calls, including the destructor's, do nothing.
    if (m_currentKey != 0) {
        RegCloseKey(m_currentKey);
        m_currentKey = 0;
        m_currentPath.clear();
    }
}

} // namespace platform
