/*
 * Gathers vehicles, themes and numbered levels into one shared read-only bundle, and finds a
 * level's file, name and picture by its number.
 */
#include "scenes/content.h"

#include "platform/pictures.h"

namespace tethered::scenes {

const LevelEntry* LevelIndex::At(int n) const {
  return n >= 1 && n <= Count() ? &levels[static_cast<size_t>(n - 1)] : nullptr;
}

const LevelFile* LevelIndex::File(int n) const {
  const LevelEntry* entry = At(n);
  // Points into the index itself, so it holds only while `levels` is left unchanged.
  return entry && entry->file ? &*entry->file : nullptr;
}

std::string LevelIndex::NameOf(int n) const {
  const LevelFile* file = File(n);
  return file ? file->name : "Level " + std::to_string(n);
}

LevelIndex FindLevels() {
  LevelIndex index;
  // A gap does not end the search: with files 1 and 3 alone, level 2 keeps an entry without a file
  // and Count() is 3.
  for (int n = 1; n <= kMaxLevels; ++n) {
    LevelEntry entry;
    entry.number = n;
    LevelFile file;
    bool missing = false;
    if (ReadLevelFile(n, file, &entry.error, &missing)) entry.file = std::move(file);
    entry.found = !missing;
    index.levels.push_back(std::move(entry));
  }
  // Numbers past the last file found are no levels at all.
  while (!index.levels.empty() && !index.levels.back().found) index.levels.pop_back();
  return index;
}

std::string LevelPicture(const GameContent& content, int n) {
  std::string own = "level_" + std::to_string(n);
  if (HasPicture(own)) return own;
  const LevelFile* file = content.levels.File(n);
  const Theme* theme = file ? content.themes.Find(file->theme) : nullptr;
  // Without a usable file or a known theme, the level's own name is returned although HasPicture
  // did not find it.
  return theme ? theme->picture : own;
}

std::shared_ptr<const GameContent> ReadGameContent(Log& log) {
  auto content = std::make_shared<GameContent>();
  content->vehicles = ReadVehicleRecord(log);
  content->themes = ReadThemes(log);
  content->levels = FindLevels();
  if (content->levels.Count() == 0) log.Warning("levels: no level files found in the assets");
  // Absent numbers at the end are already trimmed, so this reports refused files and gaps below
  // the last one found.
  for (const LevelEntry& entry : content->levels.levels)
    if (!entry.file)
      log.Warning("level " + std::to_string(entry.number) + " cannot be played: " + entry.error);
  return content;
}

}  // namespace tethered::scenes
