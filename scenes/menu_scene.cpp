// The menu scene "MainMenu": five pages over two 3D backdrops, the endless drive behind the
// main menu and the garage with its turntable.
#include <cstdlib>
#include <string>
#include <tuple>

#include "audio/audio_clip_manager.h"
#include "camera/garage_look.h"
#include "camera/touch_region.h"
#include "frontend/controls_page.h"
#include "frontend/key_focus.h"
#include "frontend/level_selection.h"
#include "frontend/menu.h"
#include "frontend/menu_car.h"
#include "frontend/menu_feedback.h"
#include "frontend/notice.h"
#include "frontend/quit_prompt.h"
#include "frontend/retry_shortcut.h"
#include "frontend/settings_brix.h"
#include "frontend/showroom.h"
#include "frontend/store.h"
#include "frontend/tilt_rows.h"
#include "frontend/upgrade.h"
#include "platform/links.h"
#include "platform/physics.h"
#include "platform/render.h"
#include "platform/render_settings.h"
#include "platform/share.h"
#include "scenes/catalogue.h"
#include "scenes/materials.h"
#include "scenes/page_layout.h"
#include "scenes/scenes.h"
#include "scenes/sound_bank.h"
#include "scenes/ui_builder.h"
#include "shell/ad_manager.h"
#include "shell/game_enum.h"
#include "shell/page_handler.h"
#include "shell/ui_input_handler.h"
#include "uimotion/cross_fade.h"
#include "uimotion/ping_pong.h"
#include "uimotion/scale_ui.h"

namespace tethered::scenes {

namespace {

// Returns the object so that a caller can turn it afterwards, as the tree trunks, the chain links
// and the turntable's disc need.
GameObject& Solid(Engine& e, GameObject* parent, std::string name, std::shared_ptr<Mesh> mesh,
                  Material m, Vec3 pos) {
  GameObject& o = e.CreateObject(std::move(name), parent);
  o.AddComponent<MeshRenderer>(std::move(mesh), std::move(m));
  o.transform().SetLocalPosition(pos);
  return o;
}

// The dispatcher's click sound, for buttons that do not go through it.
constexpr int kButtonSound = 2;

// The web page of the game in the store, which anyone can open; the maker's page without a
// package name.
std::string GameStoreAddress() {
  const std::string package = PackageNameSetting();
  // The name is checked before it becomes part of an address. ShareGame still tests the result for
  // an empty string.
  if (IsValidPackageName(package))
    return "https://play.google.com/store/apps/details?id=" + package;
  return MakerStoreUrl();
}

// What buttons of every menu page may call.
LayoutOperations CommonOperations(UIInputHandler& dispatcher) {
  // Targets are held as a Ref and tested at each press, or looked up at that moment, so a button
  // whose target has gone does nothing.
  LayoutOperations ops;
  // Hands the dispatcher the button's own name, or the name after the colon.
  ops["UIInputHandler.StringName"] = [d = dispatcher.refAs<UIInputHandler>()](
                                         GameObject& button, const std::string& name) {
    // With no argument, a button named PlayClick sends PlayClick; an argument takes the place of
    // the button's own name.
    if (d) d->StringName(name.empty() ? button.Name() : name);
  };
  // The dispatcher's click, for buttons that do not go through it.
  ops["ButtonSound"] = [](GameObject&, const std::string&) {
    AudioClipManager::PlaySlot(kButtonSound);
  };
  ops["AdManager.RateUS"] = [](GameObject&, const std::string&) {
    if (auto* ads = AdManager::Instance()) ads->RateUS();
  };
  return ops;
}

// ---------------------------------------------------------------- the endless drive

struct MenuDrive {
  // Plain pointers to objects the engine holds, meant for the time of building. Whatever needs
  // them afterwards gets a Ref.
  GameObject* environment = nullptr;
  GameObject* cars = nullptr;
  Camera* camera = nullptr;
};

// One 200 m stretch of elevated road with scenery; the pieces leapfrog each other.
GameObject& EnvironmentPiece(Engine& e, GameObject& parent, const char* name, float z,
                             int variant) {
  constexpr float kLength = 200;
  GameObject& piece = e.CreateObject(name, &parent);
  // The origin is the near end of the piece: the ground runs from z 0 to 200, so a second piece
  // placed 200 further on joins without a gap.
  piece.transform().SetLocalPosition({0, 0, z});
  RoadPieceShape road;
  road.length = kLength;
  road.width = 14;
  road.thickness = 1.2f;
  Solid(e, &piece, "Road", Mesh::RoadPiece(road), Mat({1, 1, 1, 1}, "road"), {0, 8, 0});
  Solid(e, &piece, "Ground", Mesh::Plane({400, kLength}, {20, 10}),
        Mat(variant ? Color{0.55f, 0.7f, 0.35f} : Color{0.5f, 0.66f, 0.32f}, "grass", {1, 1}),
        {0, 0, kLength / 2});
  // Pillars under the deck.
  for (float pz = 10; pz < kLength; pz += 40)
    // Tops end just under the deck, so the two faces never fight.
    Solid(e, &piece, "Pillar", Mesh::Box({2.5f, 6.8f, 2.5f}), Mat({0.7f, 0.7f, 0.72f}, "concrete"),
          {0, 3.4f, pz});
  // Rails along both edges.
  for (float side : {-7.2f, 7.2f})
    Solid(e, &piece, "Rail", Mesh::Box({0.3f, 0.8f, kLength}), Mat({0.85f, 0.2f, 0.15f}),
          {side, 9.6f, kLength / 2});
  // Trees, hills and houses, varied by position.
  for (int i = 0; i < 14; ++i) {
    float tz = 7 + i * 14.0f;
    // Even trees stand on the negative side and odd ones on the positive, 22 to 61 from the
    // middle. The remainder scatters them without random numbers, so every build looks the same:
    // tree 1 stands at 22 + 37 = 59 in variant 0 and at 22 + 48 % 40 = 30 in variant 1.
    float tx = (i % 2 ? 1 : -1) * (22 + (i * 37 + variant * 11) % 40);
    GameObject& tree = e.CreateObject("Tree", &piece);
    tree.transform().SetLocalPosition({tx, 0, tz});
    // The quarter turn about Z stands the cylinder up, so a trunk 4 long centred at height 2
    // starts at the ground.
    Solid(e, &tree, "Trunk", Mesh::Cylinder(0.5f, 4), Mat({0.45f, 0.3f, 0.18f}), {0, 2, 0})
        .transform()
        .SetLocalEulerAngles({0, 0, 90});
    Solid(e, &tree, "Crown", Mesh::Sphere(3.2f), Mat({0.2f, 0.55f, 0.22f}), {0, 6, 0});
  }
  for (int i = 0; i < 4; ++i) {
    float hz = 25 + i * 50.0f;
    // Distances cycle through 80, 95 and 110 on alternating sides, and the variant shifts the
    // cycle by one. The house goes to half that distance on the opposite side: in variant 0 hill 0
    // is at 80 and its house at -40.
    float hx = (i % 2 ? -1 : 1) * (80 + 15 * ((i + variant) % 3));
    Solid(e, &piece, "Hill", Mesh::Sphere(30, 20), Mat({0.42f, 0.6f, 0.3f}), {hx, -12, hz});
    Solid(e, &piece, "House", Mesh::Box({10, 7, 12}),
          Mat(i % 2 ? Color{0.9f, 0.85f, 0.7f} : Color{0.8f, 0.55f, 0.45f}),
          {-hx * 0.5f, 3.5f, hz + 12});
    // Placed at 7, where the walls end: a box 7 high centred at 3.5. The wedge is half a unit
    // wider and deeper, so it overhangs.
    Solid(e, &piece, "Roof", Mesh::Wedge({10.5f, 3, 12.5f}), Mat({0.55f, 0.2f, 0.15f}),
          {-hx * 0.5f, 7, hz + 12});
  }
  return piece;
}

// A trigger volume across the road that travels with its piece.
GameObject& Spawner(Engine& e, GameObject& piece, const char* name, float z) {
  GameObject& s = e.CreateObject(name, &piece);
  // The volume spans heights 7 to 13 and is wider than the 14 m road. The MenuCar sensor, at
  // heights 8.6 to 10.6, therefore cannot pass over, under or beside it while it stays on the
  // road.
  s.transform().SetLocalPosition({0, 10, z});
  auto& body = s.AddComponent<Rigidbody>();
  // Kinematic and without gravity, so the volume stays with its piece and does not fall.
  body.SetKinematic(true);
  body.SetUseGravity(false);
  auto& box = s.AddComponent<BoxCollider>();
  box.size = {16, 6, 1};
  box.isTrigger = true;
  return s;
}

MenuDrive BuildMenuDrive(Engine& e, const VehicleRecord& record) {
  MenuDrive d;
  GameObject& env = e.CreateObject("menuEnvironment");
  // The garage stands around the origin; 5000 along X keeps the two backdrops out of each other's
  // way.
  env.transform().SetPosition({5000, 0, 0});
  d.environment = &env;
  // Set 1 covers z 0 to 200 and set 2 covers 200 to 400, with the cars starting near the beginning
  // of set 1.
  GameObject& one = EnvironmentPiece(e, env, "EnvironmentSet1", 0, 0);
  GameObject& two = EnvironmentPiece(e, env, "EnvironmentSet2", 200, 1);
  // Each trigger lies 20 into its own piece. The cars' sensor starts at z 5 to 9, so it touches
  // neither as the scene opens.
  Spawner(e, one, "ThemeTwoSpawner", 20);
  Spawner(e, two, "ThemeOneSpawner", 20);
  // Each piece is put at the far end of the other.
  GameObject& pointOne = e.CreateObject("EnviOneSpawnPoint", &two);
  // As a child of set 2 the point moves with it. At the start it lies at 400, the next free
  // stretch for set 1.
  pointOne.transform().SetLocalPosition({0, 0, 200});
  GameObject& pointTwo = e.CreateObject("EnviTwoSpawnPoint", &one);
  pointTwo.transform().SetLocalPosition({0, 0, 200});

  GameObject& cars = e.CreateObject("CarsSet", &env);
  cars.transform().SetLocalPosition({0, 8.6f, 5});
  d.cars = &cars;
  // The two chained cars, side by side as on the course.
  VehicleModel left = BuildVehicleModel(cars, record.garage.at(0).look, "PlayerCar");
  left.root->transform().SetLocalPosition({-2.6f, 0, 0});
  // Entry 12 means the garage needs at least 13 vehicles: at() throws on a shorter list.
  VehicleModel right = BuildVehicleModel(cars, record.garage.at(12).look, "AiCar");
  right.root->transform().SetLocalPosition({2.6f, 0, 0});
  for (auto* model : {&left, &right}) {
    auto& spin = model->root->AddComponent<WheelSpin>();
    // Taken from each built model, because the same distance turns a small wheel further than a
    // large one.
    spin.radius = model->dimensions.wheelRadius;
    for (auto* w : model->wheels) spin.wheels.push_back(w->ref());
  }
  // Six links 0.6 apart, from -1.5 to 1.5, lie between the cars at -2.6 and 2.6. Every second link
  // is turned 90 degrees about its length, as in a real chain.
  for (int i = 0; i < 6; ++i)
    Solid(e, &cars, "ChainLink", Mesh::Box({0.42f, 0.12f, 0.12f}), Mat({0.75f, 0.75f, 0.78f}),
          {-1.5f + i * 0.6f, 0.7f, 0})
        .transform()
        .SetLocalEulerAngles({i % 2 ? 90.0f : 0.0f, 0, 0});
  // The leading car carries the spawner sensor.
  GameObject& sensor = e.CreateObject("MenuCar", &cars);
  sensor.transform().SetLocalPosition({0, 1, 2});
  auto& body = sensor.AddComponent<Rigidbody>();
  body.SetKinematic(true);
  body.SetUseGravity(false);
  sensor.AddComponent<BoxCollider>().size = {8, 2, 4};
  auto& menuCar = sensor.AddComponent<MenuCar>();
  // Sets and points are paired by number, and each point hangs on the other set. Swapping the
  // points would send a piece to its own far end.
  menuCar.environmentSet_1 = one.ref();
  menuCar.environmentSet_2 = two.ref();
  menuCar.enviOneSpawnPoint = pointOne.ref();
  menuCar.enviTwoSpawnPoint = pointTwo.ref();

  // A child of the cars, so it keeps its place behind, above and to the right of them wherever
  // they go. The yaw of -24 turns it back towards them.
  GameObject& camObj = e.CreateObject("Main Camera", &cars);
  camObj.SetTag("MainCamera");
  camObj.transform().SetLocalPosition({6, 5, -11});
  camObj.transform().SetLocalEulerAngles({16, -24, 0});
  auto& cam = camObj.AddComponent<Camera>();
  cam.fieldOfView = 55;
  // Higher than the garage's -1 and -0.5, so this camera's picture lies over theirs when it is on.
  cam.depth = 0;
  d.camera = &cam;
  return d;
}

// ---------------------------------------------------------------- the garage

struct Garage {
  GameObject* environment = nullptr;
  GameObject* camera = nullptr;
  GameObject* base = nullptr;
  // In garage order, so the index is the vehicle's index.
  std::vector<Ref<GameObject>> cars;
  CameraTouchMovementControl* lookRig = nullptr;
  Camera* lookCamera = nullptr;
};

// Where the turntable stands: back from the far viewpoint, so even the long vehicles sit clear
// of the buttons in its view.
constexpr Vec3 kTurntable{-3, 0, -16};

Garage BuildGarage(Engine& e, const VehicleRecord& record) {
  Garage g;
  GameObject& env = e.CreateObject("upgradeEnvironment");
  g.environment = &env;
  Solid(e, &env, "Floor", Mesh::Plane({80, 80}, {8, 8}), Mat({0.32f, 0.34f, 0.4f}, "tiles"),
        {0, 0, 0});
  Solid(e, &env, "BackWall", Mesh::Box({80, 70, 1}), Mat({0.2f, 0.24f, 0.32f}, "metal"),
        {0, 35, -30});
  for (float x : {-30.0f, 30.0f})
    Solid(e, &env, "SideWall", Mesh::Box({1, 70, 80}), Mat({0.22f, 0.26f, 0.34f}, "metal"),
          {x, 35, 0});
  for (float x : {-12.0f, 0.0f, 12.0f}) {
    GameObject& lamp = e.CreateObject("Spot", &env);
    // The lamps are placed from the turntable, at x -15, -3 and 9 and 4 in front of its middle, so
    // they move along when kTurntable changes.
    lamp.transform().SetLocalPosition({x + kTurntable.x, 18, kTurntable.z + 4});
    auto& l = lamp.AddComponent<Light>();
    l.type = LightType::Point;
    l.range = 40;
    l.intensity = 1.4f;
  }
  // The base rests at local height -463 under a holder that lifts it to the floor.
  GameObject& holder = e.CreateObject("TurntableHolder", &env);
  // The two heights cancel out, 463 - 463 = 0. Changing one without the other would lift the
  // turntable or sink it through the floor.
  holder.transform().SetLocalPosition({kTurntable.x, 463, kTurntable.z});
  GameObject& base = e.CreateObject("baseObject", &holder);
  base.transform().SetLocalPosition({0, -463, 0});
  g.base = &base;
  Solid(e, &base, "Disc", Mesh::Cylinder(6.5f, 0.6f, 48), Mat({0.3f, 0.32f, 0.38f}, "metal"),
        {0, 0.3f, 0})
      .transform()
      .SetLocalEulerAngles({0, 0, 90});
  GameObject& spinner = e.CreateObject("Spinner", &base);
  // The disc is 0.6 high and centred at 0.3, so its top, where the vehicles stand, is at 0.6.
  spinner.transform().SetLocalPosition({0, 0.6f, 0});
  spinner.AddComponent<Turntable>();
  for (int i = 0; i < kVehicleCount; ++i) {
    // A copy, so the enlargement by 1.5 stays out of the record. at() throws if the garage has
    // fewer than kVehicleCount entries.
    VehicleLook look = record.garage.at(static_cast<size_t>(i)).look;
    look.scale *= 1.5f;
    VehicleModel m = BuildVehicleModel(spinner, look, "Car" + std::to_string(i + 1));
    // All the cars are built up front and the first alone is active, which matches the name and
    // figures the page starts with.
    m.root->SetActive(i == 0);
    g.cars.push_back(m.root->ref());
  }
  GameObject& camObj = e.CreateObject("GarageCamera");
  // Near viewpoint, in front of the turntable; the far one (fixed in the garage code) is
  // higher and further back for the long vehicles. Both frame the turntable between the name
  // above, BUY below and the arrows at the sides, at 16:9 and at 4:3.
  camObj.transform().SetPosition({kTurntable.x + 1.5f, 6, kTurntable.z + 17});
  // Yaw 185 looks back along negative Z with 5 degrees to the side, which makes up for the
  // camera's offset of 1.5. Over 17 units the line of sight moves about 1.5 sideways and drops
  // about 5.2, from (-1.5, 6, 1) to roughly (-3, 0.8, -16), the pivot's position.
  camObj.transform().SetLocalEulerAngles({17, 185, 0});
  auto& cam = camObj.AddComponent<Camera>();
  cam.depth = -1;
  cam.fieldOfView = 42;
  g.camera = &camObj;

  // Dragging on the stage looks round the vehicle, turning about the middle of the turntable,
  // which lies on the garage camera's line of sight.
  GameObject& pivot = e.CreateObject("GarageLookPivot", &env);
  // The height of 0.8 follows from the garage camera's place and angles, so moving or turning that
  // camera calls for a new pivot height.
  pivot.transform().SetPosition({kTurntable.x, 0.8f, kTurntable.z});
  GameObject& rig = e.CreateObject("GarageLookRig", &pivot);
  auto& orbit = rig.AddComponent<CameraTouchMovementControl>();
  orbit.yMinLimit = 3;  // just above the floor
  orbit.yMaxLimit = 60;
  g.lookRig = &orbit;
  GameObject& lookObj = e.CreateObject("GarageLookCamera", &rig);
  auto& look = lookObj.AddComponent<Camera>();
  look.depth = -0.5f;  // over the garage camera, under the menu's own
  // Copied once, so both cameras start with the same zoom; a later change to one does not reach
  // the other.
  look.fieldOfView = cam.fieldOfView;
  // Off at first, so the garage camera gives the view until this one is enabled.
  look.SetEnabled(false);
  g.lookCamera = &look;
  return g;
}

// ---------------------------------------------------------------- pages

void WireMainMenuPage(Engine& e, PageLayouts& ui, GameObject& page, GameObject& carsSet,
                      LayoutOperations& ops) {
  auto& menu = page.AddComponent<Menu>();
  menu.totalCoinsText = ui.TextAt("menuCoins/Coins").refAs<Text>();
  menu.starTotalTxt = ui.TextAt("menuStars/starTotalTxt").refAs<Text>();
  menu.carsSet = carsSet.ref();
  Image& fader = ui.ImageAt("menuFader");
  // The current look replaces the layout's colour from the start. Menu and FaderLook both get this
  // same image, so a change by either shows in the other.
  fader.color = FaderLook::Current();
  menu.screenFader = fader.refAs<Image>();
  e.CreateObject("FaderLook").AddComponent<FaderLook>().fader = fader.refAs<Image>();
  // This puts the operation in the table under its name; the buttons are connected when
  // BuildMenuScene calls ui.Bind.
  ops["Menu.PlayClick"] = CallOperation(menu, "PlayClick");
}

void WireGaragePage(Engine& e, PageLayouts& ui, GameObject& page, const Garage& g,
                    const VehicleCatalogue& cat, LayoutOperations& ops) {
  auto& up = page.AddComponent<Upgrade>();
  ui.Object("upgradePage/GarageStage").AddComponent<TouchRegion>();
  auto& lookAround = page.AddComponent<GarageLook>();
  lookAround.garageCamera = g.camera->ref();
  // Rig and camera are optional here: without them the refs stay empty.
  if (g.lookRig) lookAround.rig = g.lookRig->refAs<CameraTouchMovementControl>();
  if (g.lookCamera) lookAround.lookCamera = g.lookCamera->refAs<Camera>();
  up.totalCoinsText = ui.TextAt("garageCoins/Coins").refAs<Text>();
  Text& name = ui.TextAt("upgradePage/VehicleName");
  // The page starts on vehicle 0, the one car left active. An empty catalogue gives an empty name.
  name.text = cat.names.empty() ? "" : cat.names[0];
  // On an object always active: it follows a purchase even as pages change.
  auto& feedback = e.CreateObject("GarageFeedback").AddComponent<GarageFeedback>();
  feedback.shopButton = ui.Object("garageShop").ref();
  feedback.vehicleName = name.refAs<Text>();
  up.vehicleNameTxt = name.refAs<Text>();
  up.currentCarDisplayTxt = ui.TextAt("upgradePage/CarCounter").refAs<Text>();
  // The ids do not all say what they show: the torque text holds the speed and the chassis text
  // the grip. Each row points at an Upgrade field, so one loop sets both the first vehicle's value
  // and the ref. An empty list leaves the layout's own text.
  const std::tuple<const char*, Ref<Text>*, const std::vector<std::string>*> details[] = {
      {"truckPowerTxt", &up.truckPowerTxt, &cat.power},
      {"truckTorqueTxt", &up.truckTorqueTxt, &cat.speed},
      {"truckWeightTxt", &up.truckWeightTxt, &cat.weight},
      {"truckChassisTxt", &up.truckChassisTxt, &cat.grip}};
  for (const auto& [id, field, values] : details) {
    Text& value = ui.TextAt(id);
    if (!values->empty()) value.text = values->front();
    *field = value.refAs<Text>();
  }
  up.previousBtn = ui.Object("upgradePage/PreviousCar").ref();
  up.nextBtn = ui.Object("upgradePage/NextCar").ref();
  GameObject& select = ui.Object("upgradePage/SelectClick");
  up.selectBtn = select.ref();
  // After a Retry: the same level again in one press, above SELECT so it rides with it.
  auto& retry = page.AddComponent<RetryShortcut>();
  retry.button = ui.Object("upgradePage/SelectClick/RetryLevel").ref();
  retry.caption = ui.TextAt("upgradePage/SelectClick/RetryLevel/Caption").refAs<Text>();
  up.priceText = ui.TextAt("upgradePage/CarBuy/Price").refAs<Text>();
  up.buyBtn = ui.Object("upgradePage/CarBuy").ref();
  up.ShareBtn = ui.Object("upgradePage/ShareClick").ref();
  GameObject& loading = ui.Object("upgradePage/GarageLoading");
  up.loading = loading.ref();
  // The same panel that Upgrade uses, so both ways into a level show one loading display.
  retry.loading = loading.ref();
  up.loadingBar = ui.ImageAt("upgradePage/GarageLoading/LoadingBar").refAs<Image>();

  // These lists run side by side: entry i of each belongs to car i, so a change of order in one
  // must be made in all.
  up.myCars = g.cars;
  up.vehicleName = cat.names;
  up.vehicleCostArray = cat.prices;
  up.vehiclePower = cat.power;
  up.vehicleSpeed = cat.speed;
  up.vehicleWeight = cat.weight;
  up.vehicleGrip = cat.grip;
  // This is the garage camera, not the drive's camera object that is named Main Camera.
  up.mainCam = g.camera->ref();
  up.baseObject = g.base->ref();
  page.AddComponent<UpgradeHandHelp>().handHelpObj = ui.Object("upgradePage/HandHelp").ref();

  ops["Upgrade.SelectClick"] = CallOperation(up, "SelectClick");
  ops["Upgrade.ShareClick"] = CallOperation(up, "ShareClick");
  ops["RetryShortcut.Go"] = [r = retry.refAs<RetryShortcut>()](GameObject&, const std::string&) {
    if (r) r->Go();
  };
  ops["GarageFeedback.BuyPressed"] = [](GameObject&, const std::string&) {
    // The instance is looked up at the press, and nothing happens if there is none.
    if (GarageFeedback* f = GarageFeedback::_instance.get()) f->BuyPressed();
  };
  // Sharing really shares: the game's store address goes out, and the player hears and sees it.
  ops["ShareGame"] = [&e](GameObject&, const std::string&) {
    // The click is played here because this button does not go through the dispatcher. The lambda
    // holds the engine by reference, so the engine must outlive the button.
    AudioClipManager::PlaySlot(kButtonSound);
    const std::string address = GameStoreAddress();
    if (address.empty()) {
      Notice::Say("Nothing to share yet");
      return;
    }
    // Copying and failing are announced in a notice; the Shown outcome gets none.
    switch (ShareText(e, address)) {
      case ShareOutcome::Copied:
        Notice::Say("Link copied");
        break;
      case ShareOutcome::Shown:
        break;
      case ShareOutcome::Failed:
        Notice::Say("Could not share the link");
        break;
    }
  };
}

void WireLevelPage(PageLayouts& ui, GameObject& page, const GameContent& content,
                   LayoutOperations& ops) {
  auto& sel = page.AddComponent<LevelSelection>();
  Ref<LevelSelection> s = sel.refAs<LevelSelection>();
  sel.totalCoinText = ui.TextAt("levelsCoins/Coins").refAs<Text>();
  for (int n = 1; n <= content.levels.Count(); ++n) {
    // Levels count from 1 and the lists from 0, so level n's name, done mark, stars and picture
    // object all land at n - 1. Each pass must add to every list, or the later levels slip out of
    // step.
    sel.levelNameArray.push_back(content.levels.NameOf(n));
    GameObject& pic = ui.Object("SelectLevel" + std::to_string(n));
    // A level without a preview of its own shows its theme's, which the file cannot know.
    if (Image* preview = pic.GetComponent<Image>()) preview->picture = LevelPicture(content, n);
    pic.AddComponent<LockedLevelHint>().level = n;
    sel.doneMarks.push_back(ui.Object("SelectLevel" + std::to_string(n) + "/Done").ref());
    GameObject& stars = ui.Object("SelectLevel" + std::to_string(n) + "/Stars");
    sel.starRows.push_back(stars.ref());
    // This reference is good for the current pass; the next emplace_back may move the rows in
    // memory.
    std::vector<Ref<Image>>& marks = sel.starMarks.emplace_back();
    for (GameObject* star : stars.Children())
      if (auto* image = star->GetComponent<Image>()) marks.push_back(image->refAs<Image>());
    // Level 1's first star supplies the colour the layout gave it. If level 1 has no star images,
    // starColor keeps its default.
    if (n == 1 && !marks.empty())
      if (Image* first = marks.front().get()) sel.starColor = first->color;
    sel.levels.push_back(pic.ref());
  }
  sel.lvNumTxt = ui.TextAt("levelSelectionPage/LevelNumber").refAs<Text>();
  sel.levelNameTxt = ui.TextAt("levelSelectionPage/LevelName").refAs<Text>();
  auto shownUnlocked = [s] {
    LevelSelection* l = s.get();
    // clickCount starts at 0, so 2 means level 3, which is open once levelUnlocked is at least 3.
    // The preference is read at each call, so a newly unlocked level opens without new wiring. A
    // page that has gone counts as shut.
    return l && l->clickCount + 1 <= l->engine().Get<Prefs>().GetInt(GameEnum::levelUnlocked);
  };
  auto& startLook = page.AddComponent<DimWhenShut>();
  startLook.button = ui.Object("levelSelectionPage/LevelStart").ref();
  startLook.open = shownUnlocked;
  sel.outOfLevelsTxt = ui.TextAt("levelSelectionPage/LevelCount").refAs<Text>();
  auto& arrows = page.AddComponent<BrowseArrows>();
  arrows.previous = ui.Object("levelSelectionPage/LevelPreviousClick").ref();
  arrows.next = ui.Object("levelSelectionPage/LevelNextClick").ref();
  // Index and count are functions, so the arrows can follow the page as it changes; both give 0
  // once the page has gone.
  arrows.index = [s] { return s ? s->clickCount : 0; };
  arrows.count = [s] { return s ? static_cast<int>(s->levels.size()) : 0; };
  sel.loading = ui.Object("levelSelectionPage/LevelLoading").ref();

  ops["LevelSelection.SelectLevel"] = [s](GameObject&, const std::string& level) {
    // atoi turns text that is not a number into 0, and that 0 is passed on to SelectLevel.
    if (s) s->SelectLevel(std::atoi(level.c_str()));
  };
  ops["LevelSelection.StartShown"] = [s, shownUnlocked](GameObject&, const std::string&) {
    // The press asks the same function as the button's look, so a locked level does not start even
    // if the press arrives.
    if (LevelSelection* l = s.get(); l && shownUnlocked()) l->SelectLevel(l->clickCount + 1);
  };
  ops["LevelSelection.PreviousClick"] = CallOperation(sel, "PreviousClick");
  ops["LevelSelection.NextClick"] = CallOperation(sel, "NextClick");
}

// The controls page opens over the settings from their CONTROLS button.
void WireControlsPage(PageLayouts& ui, GameObject& page, LayoutOperations& ops) {
  auto& controls = page.AddComponent<ControlsPage>();
  for (int a = 0; a < kDriveActionCount; ++a)
    for (int s = 0; s < kBindSlotCount; ++s) {
      // One string is both the preference key and the button's id in the layout. Renaming a key
      // means renaming its button there too.
      const std::string id =
          ControlBindings::PrefKey(static_cast<DriveAction>(a), static_cast<BindSlot>(s));
      GameObject& button = ui.Object(id);
      controls.slots[a][s] = {button.ref(), ui.TextAt(id + "/Caption").refAs<Text>()};
      // The keyboard slots' buttons and the two headings below share one list, so the page can
      // handle the key columns as a group.
      if (IsKeySlot(static_cast<BindSlot>(s))) controls.keyColumns.push_back(button.ref());
    }
  for (const char* heading : {"Key1Heading", "Key2Heading"})
    controls.keyColumns.push_back(ui.Object("controlsPage/Panel/" + std::string(heading)).ref());
  controls.message = ui.TextAt("controlsPage/Panel/ControlsMessage").refAs<Text>();
  controls.cancelBtn = ui.Object("controlsPage/Panel/ControlsCancel").ref();
  Ref<ControlsPage> c = controls.refAs<ControlsPage>();
  ops["ControlsPage.Open"] = [c](GameObject&, const std::string&) {
    if (c) c->Open();
  };
  ops["ControlsPage.Close"] = [c](GameObject&, const std::string&) {
    if (c) c->Close();
  };
  ops["ControlsPage.Reset"] = [c](GameObject&, const std::string&) {
    if (c) c->Reset();
  };
  ops["ControlsPage.Cancel"] = [c](GameObject&, const std::string&) {
    if (c) c->Cancel();
  };
  // "Gas.Key1": the action and the slot.
  ops["ControlsPage.Choose"] = [c](GameObject&, const std::string& arg) {
    const size_t dot = arg.find('.');
    // In Gas.Key1 the dot is at 3, which gives Gas and Key1. An argument without a dot, or with a
    // name that is not recognised, changes nothing.
    if (dot == std::string::npos || !c) return;
    auto action = ControlBindings::ActionNamed(std::string_view(arg).substr(0, dot));
    auto slot = ControlBindings::SlotNamed(std::string_view(arg).substr(dot + 1));
    if (action && slot) c->Choose(*action, *slot);
  };
}

void WireQuitPrompt(Engine& e, GameObject& page, LayoutOperations& ops) {
  // On an object always active, so the question can be asked while its page is hidden.
  auto& prompt = e.CreateObject("QuitPrompt").AddComponent<QuitPrompt>();
  // The prompt lives outside the page and reaches it through this ref.
  prompt.popup = page.ref();
  Ref<QuitPrompt> q = prompt.refAs<QuitPrompt>();
  ops["QuitPrompt.Yes"] = [q](GameObject&, const std::string&) {
    if (q) q->Yes();
  };
  ops["QuitPrompt.No"] = [q](GameObject&, const std::string&) {
    if (q) q->No();
  };
}

// The tilt steering rows, inside the settings panel below the sound switch.
void WireTiltRows(PageLayouts& ui, LayoutOperations& ops) {
  // The panel belongs to the settings layout, so that page must be loaded before this call.
  GameObject& group = ui.Load("ui/menu_settings_tilt.json", &ui.Object("settingsPages/Panel"));
  auto& rows = group.AddComponent<TiltRows>();
  rows.toggleCaption = ui.TextAt("TiltSteering/Caption").refAs<Text>();
  // Each pair joins the address of a field to a button's id. An object without a Button leaves its
  // field empty.
  for (auto [field, name] : {std::pair{&rows.toggle, "TiltSteering"},
                             std::pair{&rows.less, "TiltLess"}, std::pair{&rows.more, "TiltMore"}})
    if (auto* b = ui.Object(name).GetComponent<Button>()) *field = b->refAs<Button>();
  rows.sensitivityText = ui.TextAt("TiltSensitivity").refAs<Text>();
  rows.reason = ui.TextAt("TiltReason").refAs<Text>();
  // Each name is used twice: to find the operation on the rows and, with the prefix, as the name
  // for layouts, such as TiltRows.ToggleTilt.
  for (const char* op : {"ToggleTilt", "LessSensitive", "MoreSensitive"})
    ops[std::string("TiltRows.") + op] = CallOperation(rows, op);
}

}  // namespace

// The order matters. Both backdrops come first, because the pages take refs to their cars and
// cameras. Each layout is loaded before its objects are looked up by id, and the operations are
// bound once all the pages have added theirs. PageHandler is created at the start but filled at
// the end, from what the other steps made.
void BuildMenuScene(Engine& e, const GameContent& content) {
  VehicleCatalogue cat = CatalogueOf(content.vehicles);
  auto& pages = e.CreateObject("PageHandler").AddComponent<PageHandler>();
  auto& dispatcher = e.CreateObject("UIInputHandler").AddComponent<UIInputHandler>();
  GameObject& sounds = e.CreateObject("AudioClipManager");
  sounds.AddComponent<AudioClipManager>().Sounds = MenuSlots(e);

  GameObject& sun = e.CreateObject("Sun");
  sun.transform().SetEulerAngles({50, -30, 0});
  sun.AddComponent<Light>().intensity = 1.1f;
  const Theme& look = content.themes.Menu(e.Get<Log>());
  // Sky and fog are set once for the scene, so the drive and the garage share them.
  e.Get<RenderSettings>().sky = look.sky;
  e.Get<RenderSettings>().fogColor = look.fog;

  MenuDrive drive = BuildMenuDrive(e, content.vehicles);
  Garage garage = BuildGarage(e, content.vehicles);

  GameObject& canvas = MakeCanvas(e, "Canvas");
  PageLayouts ui(e);
  // Set before the levels layout is loaded, so that it holds one SelectLevel entry for each level
  // WireLevelPage will look up.
  ui.SetRepeat("levels", content.levels.Count());
  // All pages add to this one table. The prefixes keep the names apart: a second entry under the
  // same name would replace the first.
  LayoutOperations ops = CommonOperations(dispatcher);
  GameObject& menuPage = ui.Load("ui/menu_main.json", &canvas);
  GameObject& upgradePage = ui.Load("ui/menu_garage.json", &canvas);
  GameObject& levelPage = ui.Load("ui/menu_levels.json", &canvas);
  GameObject& storePage = ui.Load("ui/menu_store.json", &canvas);
  GameObject& settingsPage = ui.Load("ui/menu_settings.json", &canvas);
  GameObject& controlsPage = ui.Load("ui/menu_controls.json", &canvas);
  GameObject& quitPage = ui.Load("ui/menu_quit.json", &canvas);
  WireMainMenuPage(e, ui, menuPage, *drive.cars, ops);
  WireGaragePage(e, ui, upgradePage, garage, cat, ops);
  WireLevelPage(ui, levelPage, content, ops);
  auto& store = storePage.AddComponent<Store>();
  store.coinsText = ui.TextAt("storeCoins/Coins").refAs<Text>();
  auto& settings = settingsPage.AddComponent<SettingsBrix>();
  settings.coinsText = ui.TextAt("settingsCoins/Coins").refAs<Text>();
  Image& soundIcon = ui.ImageAt("settingsPages/Panel/Sound/SoundIcon");
  // The icon starts with the sound-on picture, and the settings keep a ref to the same image so
  // they can change it.
  soundIcon.picture = settings.soundOn;
  settings.soundBtn = soundIcon.refAs<Image>();
  WireTiltRows(ui, ops);
  WireControlsPage(ui, controlsPage, ops);
  WireQuitPrompt(e, quitPage, ops);
  // The focus ring and the notice are loaded without a parent, so they belong to no page and are
  // not hidden along with one.
  GameObject& focus = ui.Load("ui/menu_focus.json", nullptr);
  focus.AddComponent<KeyFocus>().ring = ui.Object("FocusRing").ref();
  GameObject& notes = ui.Load("ui/menu_notice.json", nullptr);
  auto& notice = notes.AddComponent<Notice>();
  notice.panel = ui.Object("NoticePanel").ref();
  notice.label = ui.TextAt("NoticePanel/NoticeText").refAs<Text>();
  // Comes after the last load and the last entry in ops, so the buttons of every layout find their
  // operations.
  ui.Bind(ops);

  pages.menuPage = menuPage.ref();
  pages.upgradePage = upgradePage.ref();
  pages.levelSelectionPage = levelPage.ref();
  pages.storePage = storePage.ref();
  pages.settingsPages = settingsPage.ref();
  pages.menuEnvironment = drive.environment->ref();
  pages.upgradeEnvironment = garage.environment->ref();
  pages.playerCamera = drive.camera->refAs<Component>();
  // Takes slot 0, where the level scene also finds its music. The list is made again because the
  // first one went straight to the AudioClipManager.
  pages.MenuSound = MenuSlots(e)[0];
}

}  // namespace tethered::scenes
