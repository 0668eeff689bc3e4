/*
 * Builds a level scene's objects in order and gathers them in one LevelWorld, which later steps
 * read. The course is the centre of it: the start frame, the computer's path, the room for
 * stepping aside and the save points all come from it, so the levels are built before them. The
 * camera goes before the vehicles, because the computer's sounds take it. The chain waits for a
 * second call, BuildWorldChain, which uses the start frame stored by the first.
 */
#include "scenes/level_world.h"

#include <algorithm>
#include <string>

#include "audio/audio_clip_manager.h"
#include "level/ai_manager.h"
#include "level/course_info.h"
#include "level/level_data.h"
#include "level/save_point.h"
#include "platform/render.h"
#include "platform/vehicle.h"
#include "scenes/level_sounds.h"
#include "scenes/sound_bank.h"

namespace tethered::scenes {

namespace {

constexpr float kRoadEdgeMargin =
    0.3f;  // the computer vehicle never steps aside closer to the edge

StartFrame FrameOf(const RoadFrame& f) { return {f.centre, f.forward, f.right, f.up}; }

void BuildSounds(Engine& e, const Theme& theme, LevelWorld& w) {
  GameObject& sounds = e.CreateObject("AudioClipManager");
  std::vector<ClipRef> slots = LevelSlots(e, theme.music);
  // Taken before the move below empties the list; with no slots the music stays null.
  w.music = slots.empty() ? nullptr : slots[0];
  auto& clips = sounds.AddComponent<AudioClipManager>();
  clips.Sounds = std::move(slots);
  clips.duckingSlots = kLevelDuckingSlots;
}

void BuildSun(Engine& e) {
  GameObject& sun = e.CreateObject("Sun");
  sun.transform().SetEulerAngles({50, -30, 0});
  sun.AddComponent<Light>().intensity = 1.1f;
}

// One object per level; only the chosen one is built from its file.
void BuildLevels(Engine& e, int levelCount, int levelNumber, const LevelFile& file,
                 const Theme& theme, LevelWorld& w) {
  // Levels count from 1, so level n lands at index n - 1. A levelNumber outside 1 to levelCount
  // matches no object: the course stays empty and played stays null.
  for (int n = 1; n <= levelCount; ++n) {
    GameObject& level = e.CreateObject("Level" + std::to_string(n));
    w.levels.push_back(level.ref());
    if (n == levelNumber) {
      w.course = BuildCourse(e, level, file, theme);
      auto& clock = level.AddComponent<LevelData>();
      clock.timeToReach = file.timeToReach;
      auto& info = level.AddComponent<CourseInfo>();
      info.centreLine = w.course.centreLine;
      info.length = w.course.length;
      info.laneOffset = kLaneOffset;
      w.played = &level;
    }
    // The played level is switched off as well, so none is active when this function ends.
    level.SetActive(false);
  }
  w.start = FrameOf(w.course.start);
}

// The computer driver's path for each level: the right lane of the course.
void BuildAiPaths(Engine& e, int levelCount, int levelNumber, LevelWorld& w) {
  GameObject& aiPaths = e.CreateObject("AIController");
  auto& aiController = aiPaths.AddComponent<AIController>();
  for (int n = 1; n <= levelCount; ++n) {
    GameObject& path = e.CreateObject("AiPath" + std::to_string(n), &aiPaths);
    // The other levels get an object without points, which keeps one entry per level in ai. The
    // points need the course that BuildLevels stored.
    if (n == levelNumber) path.AddComponent<DrivePath>().points = w.course.LanePath(kLaneOffset);
    path.SetActive(false);
    aiController.ai.push_back(path.ref());
  }
}

// The garage's vehicles, and the computer's.
void BuildVehicles(Engine& e, const GameContent& content, LevelWorld& w) {
  for (size_t i = 0; i < content.vehicles.garage.size(); ++i) {
    const VehicleEntry& v = content.vehicles.garage[i];
    GameObject& player = BuildPlayerEntry(e, "PlayerVehicle" + std::to_string(i + 1), v.look,
                                          DesignForLook(v.look, v.design));
    w.playerVehicles.push_back(player.ref());
    if (GameObject* body = player.Child(0)) AddPlayerSounds(e, *body);
    // Pushed even when the entry has no child, so vehicles, bodies and looks keep the same index.
    w.dressing.playerBodies.push_back(player.Child(0));
    w.dressing.playerLooks.push_back(v.look);
  }
  // Room beside the computer's lane at the course's narrowest, for making way for the player.
  float narrowest = w.course.frames.empty() ? 0 : w.course.frames.front().width;
  // A course without frames stays at 0, and the side room below then ends at 0 too.
  for (const RoadFrame& f : w.course.frames) narrowest = std::min(narrowest, f.width);
  for (size_t j = 0; j < content.vehicles.computer.size(); ++j) {
    const VehicleLook& look = content.vehicles.computer[j].look;
    VehicleDesign design = DesignForLook(look, content.vehicles.computer[j].design);
    GameObject& computer =
        BuildComputerEntry(e, "AiVehicle" + std::to_string(j + 1), look, design, w.start);
    // Half the road less the lane offset, half the vehicle and the margin. On a road 14 wide, with
    // a lane offset of 3 and a vehicle 2 wide, 7 - 3 - 1 - 0.3 leaves 2.7. A negative result
    // becomes 0: no room to step aside.
    if (auto* driver = computer.GetComponent<AIDriver>())
      driver->sideRoom =
          std::max(0.0f, narrowest / 2 - kLaneOffset - design.size.x / 2 - kRoadEdgeMargin);
    w.aiVehicles.push_back(computer.ref());
    AddComputerSounds(e, computer, w.cameraRig.camera);
    w.dressing.computerBodies.push_back(&computer);
    w.dressing.computerLooks.push_back(look);
  }
}

void BuildSavePoints(Engine& e, const BuiltCourse& course) {
  GameObject& saves = e.CreateObject("SavePointHandler");
  saves.AddComponent<SavePointHandler>();
  for (GameObject* sp : course.savePoints) {
    auto& point = sp->AddComponent<SavePoint>();
    // The marker bobs along its parent's Z: a pivot turns that axis upwards.
    if (GameObject* sprite = sp->FindChild("Sprite")) {
      GameObject& pivot = e.CreateObject("SpritePivot", sp);
      // The pivot takes the sprite's place, so the position is read before the sprite changes
      // parent.
      pivot.transform().SetLocalPosition(sprite->transform().LocalPosition());
      pivot.transform().SetLocalRotation(Quat::AngleAxis(-90, {1, 0, 0}));
      sprite->SetParent(&pivot, true);
      point.savepointSprite = sprite->ref();
    }
  }
}

}  // namespace

LevelWorld BuildLevelWorld(Engine& e, const GameContent& content, int levelNumber,
                           const LevelFile& file, const Theme& theme) {
  const int levelCount = content.levels.Count();
  LevelWorld w;
  BuildSounds(e, theme, w);
  BuildSun(e);
  w.cameraRig = BuildLevelCamera(e);
  BuildLevels(e, levelCount, levelNumber, file, theme, w);
  BuildAiPaths(e, levelCount, levelNumber, w);
  BuildVehicles(e, content, w);
  BuildSavePoints(e, w.course);
  return w;
}

void BuildWorldChain(Engine& e, LevelWorld& world) {
  // Uses the stored start frame, so BuildLevelWorld must have made this world first.
  world.chain = BuildLevelChain(e, world.start);
  AddChainSounds(e, *world.chain.root);
}

}  // namespace tethered::scenes
