/*
 * Offers configuration texts to plug-ins through a plain C interface, with numbers in place of
 * objects. Two tables, one for profiles and one for devices, map each handle to a ConfigText and
 * an output buffer. The exported functions only choose the table; the shared helpers below find
 * the entry and do the work. A handle comes from a Reset call and stays live until the matching
 * Free.
 */
#include "AastraConfigLib.h"

#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "AastraConfigText.h"

namespace {

using aastracfg::ConfigText;

// A text and the buffer of the last text handed out for it.
struct Entry {
  ConfigText text;
  std::string out;
};

// Handles of one kind; the two kinds never share a handle value.
class HandleTable {
 public:
  explicit HandleTable(std::uint32_t tag) : tag_(tag) {}
  std::uint32_t Reset() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (entries_.size() >= kMaxHandles) return kAastraConfigNoHandle;
    std::uint32_t h;
    do {
      // The tag sits above the 27 counting bits, so the first profile handle is 0x10000001 and the
      // first device handle 0x20000001. After a wrap the loop steps over handles still live; it
      // ends because kMaxHandles is far below the number of counter values.
      next_ = (next_ + 1) & 0x7FFFFFFu;
      h = tag_ | next_;
    } while (h == kAastraConfigNoHandle || entries_.count(h));
    entries_.emplace(h, std::make_unique<Entry>());
    return h;
  }
  // The lock covers the lookup, not the use of the entry: callers work on the pointer after the
  // lock is gone. Calls on one handle, Free included, must therefore not overlap.
  Entry* Find(std::uint32_t h) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = entries_.find(h);
    return it == entries_.end() ? nullptr : it->second.get();
  }
  void Free(std::uint32_t h) {
    std::lock_guard<std::mutex> lock(mutex_);
    entries_.erase(h);
  }
  std::size_t Count() {
    std::lock_guard<std::mutex> lock(mutex_);
    return entries_.size();
  }

 private:
  static constexpr std::size_t kMaxHandles = 1u << 20;
  std::uint32_t tag_;
  std::uint32_t next_ = 0;
  std::mutex mutex_;
  std::unordered_map<std::uint32_t, std::unique_ptr<Entry>> entries_;
};

HandleTable& profiles() {
  static HandleTable t(0x10000000u);
  return t;
}
HandleTable& devices() {
  static HandleTable t(0x20000000u);
  return t;
}

// The result is kept in the entry so that the returned pointer outlives the call; the next text
// handed out for this handle overwrites it. An unknown handle gets a literal that needs no buffer.
const char* hand(Entry* e, std::string text) {
  if (!e) return "";
  e->out = std::move(text);
  return e->out.c_str();
}

// A null body counts as an empty one: it clears the text and succeeds.
bool setBody(HandleTable& t, std::uint32_t h, const char* body) {
  Entry* e = t.Find(h);
  return e && e->text.Parse(body ? body : "");
}
const char* getBody(HandleTable& t, std::uint32_t h) {
  Entry* e = t.Find(h);
  return hand(e, e ? e->text.Body() : std::string());
}
const char* getKeys(HandleTable& t, std::uint32_t h) {
  Entry* e = t.Find(h);
  return hand(e, e ? e->text.KeyList() : std::string());
}
const char* getValue(HandleTable& t, std::uint32_t h, const char* key) {
  Entry* e = t.Find(h);
  return hand(e, e && key ? e->text.Value(key) : std::string());
}
// A null value is stored as an empty one. A key or value that Set refuses leaves the text
// unchanged.
void setValue(HandleTable& t, std::uint32_t h, const char* key, const char* value) {
  if (Entry* e = t.Find(h); e && key) e->text.Set(key, value ? value : "");
}
void deleteValue(HandleTable& t, std::uint32_t h, const char* key) {
  if (Entry* e = t.Find(h); e && key) e->text.Delete(key);
}

}  // namespace

std::uint32_t ProfileConfigReset() { return profiles().Reset(); }
bool ProfileConfigSetBody(std::uint32_t h, const char* body) { return setBody(profiles(), h, body); }
const char* ProfileConfigGetBody(std::uint32_t h) { return getBody(profiles(), h); }
const char* ProfileConfigGetKeyList(std::uint32_t h) { return getKeys(profiles(), h); }
const char* ProfileConfigGetValue(std::uint32_t h, const char* key) { return getValue(profiles(), h, key); }
void ProfileConfigSetValue(std::uint32_t h, const char* key, const char* value) { setValue(profiles(), h, key, value); }
void ProfileConfigDeleteValue(std::uint32_t h, const char* key) { deleteValue(profiles(), h, key); }
bool ProfileConfigExists(std::uint32_t h, const char* key) {
  Entry* e = profiles().Find(h);
  return e && key && e->text.Exists(key);
}
void ProfileConfigFree(std::uint32_t h) { profiles().Free(h); }

std::uint32_t DeviceConfigReset() { return devices().Reset(); }
bool DeviceConfigSetBody(std::uint32_t h, const char* body) { return setBody(devices(), h, body); }
const char* DeviceConfigGetBody(std::uint32_t h) { return getBody(devices(), h); }
const char* DeviceConfigGetKeyList(std::uint32_t h) { return getKeys(devices(), h); }
const char* DeviceConfigGetValue(std::uint32_t h, const char* key) { return getValue(devices(), h, key); }
void DeviceConfigSetValue(std::uint32_t h, const char* key, const char* value) { setValue(devices(), h, key, value); }
void DeviceConfigDeleteValue(std::uint32_t h, const char* key) { deleteValue(devices(), h, key); }
void DeviceConfigFree(std::uint32_t h) { devices().Free(h); }

std::uint32_t AastraConfigHandleCount() {
  return static_cast<std::uint32_t>(profiles().Count() + devices().Count());
}
