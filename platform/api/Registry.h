#pragma once
// Registry stand-in: the four registry calls the program makes, an in-process registry that
// serves them, and the forms library's TRegistry base class.

#include "platform/base/Backend.h"
#include "platform/base/Types.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

constexpr HKEY HKEY_CURRENT_USER = 0x80000001;
constexpr HKEY HKEY_LOCAL_MACHINE = 0x80000002;
constexpr HKEY HKEY_DYN_DATA = 0x80000006;

constexpr DWORD REG_SZ = 1;
constexpr DWORD REG_BINARY = 3;
constexpr DWORD REG_DWORD = 4;

constexpr DWORD KEY_ALL_ACCESS = 0xF003F;
constexpr DWORD REG_OPTION_NON_VOLATILE = 0;

constexpr LONG ERROR_SUCCESS = 0;
constexpr LONG ERROR_FILE_NOT_FOUND = 2;
constexpr LONG ERROR_INVALID_HANDLE = 6;
constexpr LONG ERROR_MORE_DATA = 234;

// The registry calls. Handles returned are the backend's; the roots are fixed numbers.
class IRegistry {
public:
    virtual ~IRegistry() = default;
    virtual LONG createKey(HKEY key, const std::string& subKey, DWORD options, DWORD access,
                           HKEY* result) = 0;
    virtual LONG openKey(HKEY key, const std::string& subKey, DWORD access, HKEY* result) = 0;
    // data == nullptr asks for type and size only. *size is the room in data on entry and
    // the value's size on return.
    virtual LONG queryValue(HKEY key, const std::string& valueName, DWORD* type, BYTE* data,
                            DWORD* size) = 0;
    virtual LONG closeKey(HKEY key) = 0;
};

LONG RegCreateKeyExA(HKEY key, const char* subKey, DWORD options, DWORD access, HKEY* result);
LONG RegOpenKeyExA(HKEY key, const char* subKey, DWORD access, HKEY* result);
LONG RegQueryValueExA(HKEY key, const char* valueName, DWORD* type, BYTE* data, DWORD* size);
LONG RegCloseKey(HKEY key);

// A registry held in memory. Values are fixed bytes or are produced when they are read
// (dynamic values): once for the queries of one read through a handle, from its first query
// (type and size) to its data query. A producer that has nothing to give reads as absent.
class InProcessRegistry final : public IRegistry {
public:
    using Producer = std::function<std::optional<std::vector<BYTE>>()>;
    // Called for every data read with the key's path and the value name (tests, tracing).
    using ReadObserver = std::function<void(const std::string& keyPath, const std::string& value)>;

    InProcessRegistry();
    ~InProcessRegistry() override;

    void setValue(HKEY root, const std::string& keyPath, const std::string& valueName, DWORD type,
                  std::vector<BYTE> data);
    void setDynamicValue(HKEY root, const std::string& keyPath, const std::string& valueName,
                         DWORD type, DWORD size, Producer produce);
    void removeValue(HKEY root, const std::string& keyPath, const std::string& valueName);
    bool keyExists(HKEY root, const std::string& keyPath) const;
    void setReadObserver(ReadObserver observer) { m_observer = std::move(observer); }
    std::size_t openHandleCount() const { return m_handles.size(); }

    LONG createKey(HKEY key, const std::string& subKey, DWORD options, DWORD access,
                   HKEY* result) override;
    LONG openKey(HKEY key, const std::string& subKey, DWORD access, HKEY* result) override;
    LONG queryValue(HKEY key, const std::string& valueName, DWORD* type, BYTE* data,
                    DWORD* size) override;
    LONG closeKey(HKEY key) override;

private:
    struct Node;
    Node* resolve(HKEY key) const;
    Node* walk(Node* from, std::string_view path, bool create) const;
    HKEY newHandle(Node* node);
    void forgetProduced();
    LONG queryDynamic(HKEY key, const std::string& path, const std::string& valueName,
                      const void* valueId, DWORD valueType, DWORD valueSize,
                      const Producer& produce, DWORD* type, BYTE* data, DWORD* size);

    // The per-read cache of one handle: the dynamic values produced for a read whose size
    // query came and whose data query has not, by the value they are of. The data query
    // takes its value out, so the next read produces anew. Seldom more than one: a list,
    // which keeps its room from read to read.
    class PendingReads {
    public:
        std::optional<std::vector<BYTE>> take(const void* valueId);
        void keep(const void* valueId, std::vector<BYTE> bytes);
        void clear() { m_values.clear(); }

    private:
        using Values = std::vector<std::pair<const void*, std::vector<BYTE>>>;
        Values::iterator find(const void* valueId);

        Values m_values;
    };
    // An open key, and the reads in progress through it.
    struct Handle {
        HKEY key;
        Node* node;
        PendingReads pending;
    };
    Handle* findHandle(HKEY key);

    std::map<HKEY, std::unique_ptr<Node>> m_roots;
    // In the order opened. A few at a time (a key and a sub key each sample), opened and
    // closed every sample: a list keeps its room, where a map would allocate for each.
    std::vector<Handle> m_handles;
    HKEY m_nextHandle = 0x1000;
    ReadObserver m_observer;
};

// The forms library's registry class, reduced to what TWinRegistry relies on: a root key,
// the key it has open and that key's path. Releasing it closes the open key.
class TRegistry {
public:
    TRegistry();
    virtual ~TRegistry();
    TRegistry(const TRegistry&) = delete;
    TRegistry& operator=(const TRegistry&) = delete;

    HKEY RootKey() const { return m_rootKey; }
    void SetRootKey(HKEY root);
    HKEY CurrentKey() const { return m_currentKey; }
    const std::string& CurrentPath() const { return m_currentPath; }
    void CloseKey();

protected:
    // Makes key current without closing the previous one (callers restore it).
    void SetCurrentKey(HKEY key) { m_currentKey = key; }
    void SetCurrentPath(const std::string& path) { m_currentPath = path; }

private:
    HKEY m_rootKey = HKEY_CURRENT_USER;
    HKEY m_currentKey = 0;
    std::string m_currentPath;
};

} // namespace platform
