/*
 * Carries typed int and string reads and writes to whichever storage backend it was given, and
 * supplies the backend that keeps values in a sorted map. A read takes a copy from the backend and
 * checks which type it holds: an absent key and a mismatch both give 0 or an empty string, but
 * only the mismatch warns. Single writes go through one helper, while a batch is handed to the
 * backend whole. The observer runs last, once the backend has accepted the write.
 */
#include "runtime/prefs/prefs_store.h"

#include <cstdio>

namespace tethered {

std::string_view PrefTypeName(const PrefValue& value) {
  return std::holds_alternative<int>(value) ? "int" : "string";
}

std::string QuotePrefKey(std::string_view key) {
  std::string out = "\"";
  // Unsigned, so the bytes of a UTF-8 key (0x80 and up) pass through as they are; as negative
  // chars they would test below 0x20 and be escaped.
  for (unsigned char c : key) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c == 0x7f) {
      // Room for a backslash, x, two hex digits and the terminator: a newline becomes \x0a.
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02x", c);
      out += hex;
    } else {
      out += static_cast<char>(c);
    }
  }
  out += '"';
  return out;
}

std::optional<PrefValue> MemoryPrefsStorage::Get(std::string_view key) {
  auto it = values_.find(key);
  if (it == values_.end()) return std::nullopt;
  return it->second;
}

bool MemoryPrefsStorage::Set(std::string_view key, const PrefValue& value) {
  auto it = values_.find(key);
  if (it == values_.end()) {
    values_.emplace(std::string(key), value);
  } else {
    it->second = value;
  }
  return true;
}

bool MemoryPrefsStorage::SetAll(const PrefEntries& writes) {
  // In order, so the last of several writes to one key wins. Set cannot refuse here, so no batch
  // is left half stored.
  for (const auto& [key, value] : writes) Set(key, value);
  return true;
}

bool MemoryPrefsStorage::Has(std::string_view key) { return values_.find(key) != values_.end(); }

PrefEntries MemoryPrefsStorage::Entries() { return PrefEntries(values_.begin(), values_.end()); }

PrefsStore::PrefsStore(std::unique_ptr<PrefsStorage> storage, PrefsWarn warn)
    : storage_(storage ? std::move(storage) : std::make_unique<MemoryPrefsStorage>()),
      warn_(std::move(warn)) {}

int PrefsStore::GetInt(std::string_view key) {
  std::optional<PrefValue> value = storage_->Get(key);
  if (!value) return 0;
  if (const int* i = std::get_if<int>(&*value)) return *i;
  WarnMismatch(key,
               " is stored as a string but was read as an int; reading 0 and keeping the stored "
               "value");
  return 0;
}

std::string PrefsStore::GetString(std::string_view key) {
  std::optional<PrefValue> value = storage_->Get(key);
  if (!value) return {};
  if (std::string* s = std::get_if<std::string>(&*value)) return std::move(*s);
  WarnMismatch(key,
               " is stored as an int but was read as a string; reading \"\" and keeping the "
               "stored value");
  return {};
}

void PrefsStore::SetInt(std::string_view key, int value) { Write(key, PrefValue(value)); }

void PrefsStore::SetString(std::string_view key, std::string_view value) {
  Write(key, PrefValue(std::string(value)));
}

bool PrefsStore::SetAll(const PrefWrites& writes) {
  if (writes.empty()) return true;
  if (!storage_->SetAll(writes)) return false;
  // Told only after the whole batch is stored, in batch order; a key written twice is reported
  // twice.
  if (observer_)
    for (const auto& [key, value] : writes) observer_(key, value);
  return true;
}

bool PrefsStore::HasKey(std::string_view key) { return storage_->Has(key); }

PrefEntries PrefsStore::Entries() { return storage_->Entries(); }

void PrefsStore::Write(std::string_view key, const PrefValue& value) {
  // A failed write has already been reported by the storage; observers only hear of stored ones.
  if (storage_->Set(key, value) && observer_) observer_(key, value);
}

// Once per key and run: a screen that reads the key every frame must not flood the log.
void PrefsStore::WarnMismatch(std::string_view key, std::string_view message) {
  // Both getters share this set: a key warned of as a string stays silent if it later holds an int
  // and is read as a string.
  if (mismatched_.find(key) != mismatched_.end()) return;
  mismatched_.emplace(key);
  Warn("prefs: key " + QuotePrefKey(key) + std::string(message));
}

void PrefsStore::Warn(std::string_view message) {
  if (warn_) warn_(message);
}

}  // namespace tethered
