// The menu scene "MainMenu": five pages over two 3D backdrops, the endless drive behind the
// main menu and the garage with its turntable.
#include "audio/audio_clip_manager.h"
#include "camera/garage_look.h"
#include "camera/touch_region.h"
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

using namespace palette;

constexpr Vec2 kTopLeft{0, 1}, kTopRight{1, 1}, kBottomLeft{0, 0}, kBottomRight{1, 0};
constexpr Vec2 kTop{0.5f, 1}, kBottom{0.5f, 0};

GameObject& Solid(Engine& e, GameObject* parent, std::string name, std::shared_ptr<Mesh> mesh,
                  Material m, Vec3 pos) {
  GameObject& o = e.CreateObject(std::move(name), parent);
  o.AddComponent<MeshRenderer>(std::move(mesh), std::move(m));
  o.transform().SetLocalPosition(pos);
  return o;
}

// A dispatcher button: hands its own object's name to the dispatcher.
GameObject& NameButton(Engine& e, GameObject& parent, UIInputHandler& dispatcher,
                       const std::string& name, std::string caption, Vec2 pos, Vec2 size,
                       Color color, Vec2 anchor = {0.5f, 0.5f}, float fontSize = 56) {
  Ref<UIInputHandler> d = dispatcher.refAs<UIInputHandler>();
  return MakeButton(
      e, parent, name, std::move(caption), pos, size, color,
      [d, name] {
        if (d) d->StringName(name);
      },
      anchor, fontSize);
}

// A button on an object named after the operation it calls on `target`.
GameObject& CallButton(Engine& e, GameObject& parent, Component& target, const std::string& name,
                       const char* operation, std::string caption, Vec2 pos, Vec2 size, Color color,
                       Vec2 anchor = {0.5f, 0.5f}, float fontSize = 56) {
  GameObject& b =
      MakeButton(e, parent, name, std::move(caption), pos, size, color, {}, anchor, fontSize);
  b.GetComponent<Button>()->AddCall(target, operation);
  return b;
}

// The dispatcher's click sound, for buttons that do not go through it.
constexpr int kButtonSound = 2;

// The web page of the game in the store, which anyone can open; the maker's page without a
// package name.
std::string GameStoreAddress() {
  const std::string package = PackageNameSetting();
  if (IsValidPackageName(package))
    return "https://play.google.com/store/apps/details?id=" + package;
  return MakerStoreUrl();
}

// What buttons of every menu page may call.
LayoutOperations CommonOperations(UIInputHandler& dispatcher) {
  LayoutOperations ops;
  // Hands the dispatcher the button's own name, or the name after the colon.
  ops["UIInputHandler.StringName"] = [d = dispatcher.refAs<UIInputHandler>()](
                                         GameObject& button, const std::string& name) {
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

// Short notes over every page.
void BuildNotice(Engine& e) {
  GameObject& canvas = MakeCanvas(e, "NoticeCanvas", 40);
  // At the foot of the screen, where it hides the least of any page.
  GameObject& panel = Element(e, canvas, "NoticePanel", {0, 12}, {1000, 90}, {0.5f, 0});
  panel.GetComponent<UIRect>()->pivot = {0.5f, 0};
  AddImage(panel, kPanel, {}, 40).raycastTarget = false;
  Text& label = AddText(e, panel, "NoticeText", "", {0, 0}, {940, 76}, 48);
  auto& notice = canvas.AddComponent<Notice>();
  notice.panel = panel.ref();
  notice.label = label.refAs<Text>();
}

// A popup's panel grows in when its page opens.
void PopIn(GameObject& page, GameObject& panel) {
  auto& pop = page.AddComponent<ScaleUI>();
  pop.buttons = {panel.ref()};
  pop.delay = 0;
  pop.time = 0.35f;
}

void Blink(Text& label) {
  auto& fade = label.gameObject().AddComponent<CrossFade>();
  fade.loop = true;
  fade.delayTime = 0;
}

// A page covers the whole canvas, so its edge-anchored buttons sit at the screen's edges.
GameObject& Page(Engine& e, GameObject& canvas, const char* name) {
  GameObject& page = e.CreateObject(name, &canvas);
  page.SetActive(false);
  return page;
}

Text& Label(Engine& e, GameObject& parent, const char* name, std::string text, Vec2 pos, Vec2 size,
            float fontSize, Color c = kWhite, Vec2 anchor = {0.5f, 0.5f}) {
  Text& t = AddText(e, parent, name, std::move(text), pos, size, fontSize, c, anchor);
  t.outline = {0, 0, 0, 0.5f};
  return t;
}

// ---------------------------------------------------------------- the endless drive

struct MenuDrive {
  GameObject* environment = nullptr;
  GameObject* cars = nullptr;
  Camera* camera = nullptr;
};

// One 200 m stretch of elevated road with scenery; the pieces leapfrog each other.
GameObject& EnvironmentPiece(Engine& e, GameObject& parent, const char* name, float z,
                             int variant) {
  constexpr float kLength = 200;
  GameObject& piece = e.CreateObject(name, &parent);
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
    float tx = (i % 2 ? 1 : -1) * (22 + (i * 37 + variant * 11) % 40);
    GameObject& tree = e.CreateObject("Tree", &piece);
    tree.transform().SetLocalPosition({tx, 0, tz});
    Solid(e, &tree, "Trunk", Mesh::Cylinder(0.5f, 4), Mat({0.45f, 0.3f, 0.18f}), {0, 2, 0})
        .transform()
        .SetLocalEulerAngles({0, 0, 90});
    Solid(e, &tree, "Crown", Mesh::Sphere(3.2f), Mat({0.2f, 0.55f, 0.22f}), {0, 6, 0});
  }
  for (int i = 0; i < 4; ++i) {
    float hz = 25 + i * 50.0f;
    float hx = (i % 2 ? -1 : 1) * (80 + 15 * ((i + variant) % 3));
    Solid(e, &piece, "Hill", Mesh::Sphere(30, 20), Mat({0.42f, 0.6f, 0.3f}), {hx, -12, hz});
    Solid(e, &piece, "House", Mesh::Box({10, 7, 12}),
          Mat(i % 2 ? Color{0.9f, 0.85f, 0.7f} : Color{0.8f, 0.55f, 0.45f}),
          {-hx * 0.5f, 3.5f, hz + 12});
    Solid(e, &piece, "Roof", Mesh::Wedge({10.5f, 3, 12.5f}), Mat({0.55f, 0.2f, 0.15f}),
          {-hx * 0.5f, 7, hz + 12});
  }
  return piece;
}

// A trigger volume across the road that travels with its piece.
GameObject& Spawner(Engine& e, GameObject& piece, const char* name, float z) {
  GameObject& s = e.CreateObject(name, &piece);
  s.transform().SetLocalPosition({0, 10, z});
  auto& body = s.AddComponent<Rigidbody>();
  body.SetKinematic(true);
  body.SetUseGravity(false);
  auto& box = s.AddComponent<BoxCollider>();
  box.size = {16, 6, 1};
  box.isTrigger = true;
  return s;
}

MenuDrive BuildMenuDrive(Engine& e) {
  MenuDrive d;
  GameObject& env = e.CreateObject("menuEnvironment");
  env.transform().SetPosition({5000, 0, 0});
  d.environment = &env;
  GameObject& one = EnvironmentPiece(e, env, "EnvironmentSet1", 0, 0);
  GameObject& two = EnvironmentPiece(e, env, "EnvironmentSet2", 200, 1);
  Spawner(e, one, "ThemeTwoSpawner", 20);
  Spawner(e, two, "ThemeOneSpawner", 20);
  // Each piece is put at the far end of the other.
  GameObject& pointOne = e.CreateObject("EnviOneSpawnPoint", &two);
  pointOne.transform().SetLocalPosition({0, 0, 200});
  GameObject& pointTwo = e.CreateObject("EnviTwoSpawnPoint", &one);
  pointTwo.transform().SetLocalPosition({0, 0, 200});

  GameObject& cars = e.CreateObject("CarsSet", &env);
  cars.transform().SetLocalPosition({0, 8.6f, 5});
  d.cars = &cars;
  // The two chained cars, side by side as on the course.
  VehicleModel left = BuildVehicleModel(cars, CatalogueLook(0), "PlayerCar");
  left.root->transform().SetLocalPosition({-2.6f, 0, 0});
  VehicleModel right = BuildVehicleModel(cars, CatalogueLook(12), "AiCar");
  right.root->transform().SetLocalPosition({2.6f, 0, 0});
  for (auto* model : {&left, &right}) {
    auto& spin = model->root->AddComponent<WheelSpin>();
    spin.radius = model->dimensions.wheelRadius;
    for (auto* w : model->wheels) spin.wheels.push_back(w->ref());
  }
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
  menuCar.environmentSet_1 = one.ref();
  menuCar.environmentSet_2 = two.ref();
  menuCar.enviOneSpawnPoint = pointOne.ref();
  menuCar.enviTwoSpawnPoint = pointTwo.ref();

  GameObject& camObj = e.CreateObject("Main Camera", &cars);
  camObj.SetTag("MainCamera");
  camObj.transform().SetLocalPosition({6, 5, -11});
  camObj.transform().SetLocalEulerAngles({16, -24, 0});
  auto& cam = camObj.AddComponent<Camera>();
  cam.fieldOfView = 55;
  cam.depth = 0;
  d.camera = &cam;
  return d;
}

// ---------------------------------------------------------------- the garage

struct Garage {
  GameObject* environment = nullptr;
  GameObject* camera = nullptr;
  GameObject* base = nullptr;
  std::vector<Ref<GameObject>> cars;
  CameraTouchMovementControl* lookRig = nullptr;
  Camera* lookCamera = nullptr;
};

// Where the turntable stands: back from the far viewpoint, so even the long vehicles sit clear
// of the buttons in its view.
constexpr Vec3 kTurntable{-3, 0, -16};

Garage BuildGarage(Engine& e) {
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
    lamp.transform().SetLocalPosition({x + kTurntable.x, 18, kTurntable.z + 4});
    auto& l = lamp.AddComponent<Light>();
    l.type = LightType::Point;
    l.range = 40;
    l.intensity = 1.4f;
  }
  // The base rests at local height -463 under a holder that lifts it to the floor.
  GameObject& holder = e.CreateObject("TurntableHolder", &env);
  holder.transform().SetLocalPosition({kTurntable.x, 463, kTurntable.z});
  GameObject& base = e.CreateObject("baseObject", &holder);
  base.transform().SetLocalPosition({0, -463, 0});
  g.base = &base;
  Solid(e, &base, "Disc", Mesh::Cylinder(6.5f, 0.6f, 48), Mat({0.3f, 0.32f, 0.38f}, "metal"),
        {0, 0.3f, 0})
      .transform()
      .SetLocalEulerAngles({0, 0, 90});
  GameObject& spinner = e.CreateObject("Spinner", &base);
  spinner.transform().SetLocalPosition({0, 0.6f, 0});
  spinner.AddComponent<Turntable>();
  for (int i = 0; i < kVehicleCount; ++i) {
    VehicleLook look = CatalogueLook(i);
    look.scale *= 1.5f;
    VehicleModel m = BuildVehicleModel(spinner, look, "Car" + std::to_string(i + 1));
    m.root->SetActive(i == 0);
    g.cars.push_back(m.root->ref());
  }
  GameObject& camObj = e.CreateObject("GarageCamera");
  // Near viewpoint, in front of the turntable; the far one (fixed in the garage code) is
  // higher and further back for the long vehicles. Both frame the turntable between the name
  // above, BUY below and the arrows at the sides, at 16:9 and at 4:3.
  camObj.transform().SetPosition({kTurntable.x + 1.5f, 6, kTurntable.z + 17});
  camObj.transform().SetLocalEulerAngles({17, 185, 0});
  auto& cam = camObj.AddComponent<Camera>();
  cam.depth = -1;
  cam.fieldOfView = 42;
  g.camera = &camObj;

  // Dragging on the stage looks round the vehicle, turning about the middle of the turntable,
  // which lies on the garage camera's line of sight.
  GameObject& pivot = e.CreateObject("GarageLookPivot", &env);
  pivot.transform().SetPosition({kTurntable.x, 0.8f, kTurntable.z});
  GameObject& rig = e.CreateObject("GarageLookRig", &pivot);
  auto& orbit = rig.AddComponent<CameraTouchMovementControl>();
  orbit.yMinLimit = 3;  // just above the floor
  orbit.yMaxLimit = 60;
  g.lookRig = &orbit;
  GameObject& lookObj = e.CreateObject("GarageLookCamera", &rig);
  auto& look = lookObj.AddComponent<Camera>();
  look.depth = -0.5f;  // over the garage camera, under the menu's own
  look.fieldOfView = cam.fieldOfView;
  look.SetEnabled(false);
  g.lookCamera = &look;
  return g;
}

// The highlight the arrow keys move from button to button.
void BuildKeyFocus(Engine& e) {
  GameObject& canvas = MakeCanvas(e, "FocusCanvas", 30);
  GameObject& ring = Element(e, canvas, "FocusRing", {0, 0}, {100, 100}, {0, 0});
  for (const char* edge : {"Top", "Bottom", "Left", "Right"}) {
    GameObject& o = Element(e, ring, edge, {0, 0}, {10, 10});
    AddImage(o, {1, 0.93f, 0.45f, 1}, {}, 4).raycastTarget = false;
  }
  canvas.AddComponent<KeyFocus>().ring = ring.ref();
}

// "Quit the game?" over the main menu, in the look of the other popups.
void BuildQuitPrompt(Engine& e, GameObject& canvas) {
  GameObject& page = Page(e, canvas, "quitPage");
  Overlay(e, page, "Dim", {0, 0, 0, 0.55f});  // catches every touch: nothing behind is pressed
  GameObject& panel = Element(e, page, "Panel", {0, 0}, {900, 460});
  AddImage(panel, kPanel, {}, 50);
  PopIn(page, panel);
  Label(e, panel, "Question", "QUIT THE GAME?", {0, 110}, {800, 110}, 76, kGold).bold = true;
  // On an object always active, so the question can be asked while its page is hidden.
  auto& prompt = e.CreateObject("QuitPrompt").AddComponent<QuitPrompt>();
  prompt.popup = page.ref();
  Ref<QuitPrompt> q = prompt.refAs<QuitPrompt>();
  MakeButton(
      e, panel, "QuitYes", "YES", {-190, -90}, {300, 130}, kRed,
      [q] {
        if (q) q->Yes();
      },
      {0.5f, 0.5f}, 60);
  MakeButton(
      e, panel, "QuitNo", "NO", {190, -90}, {300, 130}, kGreen,
      [q] {
        if (q) q->No();
      },
      {0.5f, 0.5f}, 60);
}

// ---------------------------------------------------------------- pages

void WireMainMenuPage(Engine& e, PageLayouts& ui, GameObject& page, GameObject& carsSet,
                      LayoutOperations& ops) {
  auto& menu = page.AddComponent<Menu>();
  menu.totalCoinsText = ui.TextAt("menuCoins/Coins").refAs<Text>();
  menu.carsSet = carsSet.ref();
  Image& fader = ui.ImageAt("menuFader");
  fader.color = FaderLook::Current();
  menu.screenFader = fader.refAs<Image>();
  e.CreateObject("FaderLook").AddComponent<FaderLook>().fader = fader.refAs<Image>();
  ops["Menu.PlayClick"] = CallOperation(menu, "PlayClick");
}

Upgrade& BuildGaragePage(Engine& e, GameObject& page, UIInputHandler& d, const Garage& g,
                         const VehicleCatalogue& cat) {
  auto& up = page.AddComponent<Upgrade>();
  // Under every button: a drag that starts on the stage looks round the vehicle.
  GameObject& stage = Element(e, page, "GarageStage", {0, 0}, {1920, 1080});
  AddImage(stage, {0, 0, 0, 0});
  stage.AddComponent<TouchRegion>();
  auto& lookAround = page.AddComponent<GarageLook>();
  lookAround.garageCamera = g.camera->ref();
  if (g.lookRig) lookAround.rig = g.lookRig->refAs<CameraTouchMovementControl>();
  if (g.lookCamera) lookAround.lookCamera = g.lookCamera->refAs<Camera>();
  NameButton(e, page, d, "Back", "BACK", {150, -80}, {240, 110}, kGrey, kTopLeft, 50);
  up.totalCoinsText = CoinBadge(e, page, {-520, -80}, kTopRight).refAs<Text>();
  GameObject& shop =
      NameButton(e, page, d, "Store", "SHOP", {-220, -80}, {220, 110}, kOrange, kTopRight, 50);
  // As wide as the gap between the back button and the coin badge; longer names shrink to fit.
  Text& name = Label(e, page, "VehicleName", cat.names[0], {0, -90}, {480, 110}, 84, kWhite, kTop);
  // On an object always active: it follows a purchase even as pages change.
  auto& feedback = e.CreateObject("GarageFeedback").AddComponent<GarageFeedback>();
  feedback.shopButton = shop.ref();
  feedback.vehicleName = name.refAs<Text>();
  name.bold = true;
  up.vehicleNameTxt = name.refAs<Text>();
  up.currentCarDisplayTxt =
      Label(e, page, "CarCounter", "1/30", {0, -180}, {400, 70}, 52, kGold, kTop).refAs<Text>();

  GameObject& details = Element(e, page, "Details", {250, 210}, {420, 310}, {0, 0});
  AddImage(details, kPanel, {}, 30);
  const char* heads[] = {"POWER", "SPEED", "WEIGHT", "GRIP"};
  Ref<Text>* fields[] = {&up.truckPowerTxt, &up.truckTorqueTxt, &up.truckWeightTxt,
                         &up.truckChassisTxt};
  const std::vector<std::string>* values[] = {&cat.power, &cat.speed, &cat.weight, &cat.grip};
  for (int i = 0; i < 4; ++i) {
    float y = 108 - i * 72.0f;
    Text& h = Label(e, details, "DetailHead", heads[i], {-90, y}, {200, 60}, 38, {0.7f, 0.8f, 1});
    h.alignment = TextAlign::Left;
    Text& v = Label(e, details, "DetailValue", (*values[i])[0], {90, y}, {220, 60}, 42);
    v.alignment = TextAlign::Right;
    *fields[i] = v.refAs<Text>();
  }

  GameObject& prev =
      NameButton(e, page, d, "PreviousCar", "<", {-620, 40}, {150, 190}, kBlue, {0.5f, 0.5f}, 110);
  GameObject& next =
      NameButton(e, page, d, "NextCar", ">", {620, 40}, {150, 190}, kBlue, {0.5f, 0.5f}, 110);
  up.previousBtn = prev.ref();
  up.nextBtn = next.ref();

  GameObject& select = CallButton(e, page, up, "SelectClick", "SelectClick", "SELECT", {0, 150},
                                  {460, 150}, kGreen, kBottom, 70);
  // The level shortcut rides on the select button, so it shows only for vehicles that may drive.
  NameButton(e, select, d, "CarSelect", "LEVELS", {330, 0}, {200, 110}, kBlue, {0.5f, 0.5f}, 40);
  up.selectBtn = select.ref();
  // After a Retry: the same level again in one press, above SELECT so it rides with it.
  auto& retry = page.AddComponent<RetryShortcut>();
  Ref<RetryShortcut> r = retry.refAs<RetryShortcut>();
  GameObject& again = MakeButton(
      e, select, "RetryLevel", "RETRY LEVEL 1", {0, 140}, {460, 110}, kOrange,
      [r] {
        if (r) r->Go();
      },
      {0.5f, 0.5f}, 50);
  retry.button = again.ref();
  retry.caption = again.GetComponentInChildren<Text>()->refAs<Text>();
  again.SetActive(false);

  GameObject& buy =
      NameButton(e, page, d, "CarBuy", "BUY", {0, 150}, {460, 150}, kOrange, kBottom, 60);
  buy.GetComponent<Button>()->AddListener([] {
    if (GarageFeedback* f = GarageFeedback::_instance.get()) f->BuyPressed();
  });
  buy.GetComponentInChildren<Text>()->transform().SetLocalPosition({-110, 0, 0});
  GameObject& coin = Element(e, buy, "PriceCoin", {40, 0}, {56, 56});
  AddImage(coin, kGold, {}, 28);
  // From just right of the coin to the button's edge; five or six digits shrink to fit.
  Text& price = Label(e, buy, "Price", "0", {148, 0}, {140, 90}, 56, kWhite);
  price.alignment = TextAlign::Left;
  up.priceText = price.refAs<Text>();
  up.buyBtn = buy.ref();
  buy.SetActive(false);

  GameObject& share = CallButton(e, page, up, "ShareClick", "ShareClick", "SHARE TO UNLOCK",
                                 {0, 330}, {560, 120}, {0.55f, 0.3f, 0.85f, 1}, kBottom, 46);
  // Sharing really shares: the game's store address goes out, and the player hears and sees it.
  share.GetComponent<Button>()->AddListener([&e] {
    AudioClipManager::PlaySlot(kButtonSound);
    const std::string address = GameStoreAddress();
    if (address.empty()) {
      Notice::Say("Nothing to share yet");
      return;
    }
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
  });
  up.ShareBtn = share.ref();
  share.SetActive(false);

  GameObject& loading = Overlay(e, page, "GarageLoading", {0, 0, 0, 0.85f});
  Blink(Label(e, loading, "LoadingText", "Loading...", {0, 0}, {800, 100}, 64));
  up.loading = loading.ref();
  retry.loading = loading.ref();
  GameObject& barObj = Element(e, loading, "LoadingBar", {0, -120}, {900, 40});
  auto& bar = AddImage(barObj, kGreen, {}, 20);
  bar.fillMethod = FillMethod::Horizontal;
  bar.fillAmount = 0;
  up.loadingBar = bar.refAs<Image>();
  loading.SetActive(false);

  up.myCars = g.cars;
  up.vehicleName = cat.names;
  up.vehicleCostArray = cat.prices;
  up.vehiclePower = cat.power;
  up.vehicleSpeed = cat.speed;
  up.vehicleWeight = cat.weight;
  up.vehicleGrip = cat.grip;
  up.mainCam = g.camera->ref();
  up.baseObject = g.base->ref();

  // The hand hint points at the next arrow.
  GameObject& hint = Element(e, page, "HandHelp", {620, -170}, {200, 200}, {0.5f, 0.5f});
  GameObject& hand = Element(e, hint, "Hand", {0, 0}, {150, 150});
  Text& finger = AddText(e, hand, "Finger", "\u261D", {0, 0}, {150, 150}, 140, {1, 0.9f, 0.75f, 1});
  finger.outline = {0, 0, 0, 0.6f};
  Label(e, hint, "HandText", "Browse", {0, -120}, {260, 60}, 40);
  auto& help = page.AddComponent<UpgradeHandHelp>();
  help.handHelpObj = hint.ref();
  return up;
}

void BuildLevelPage(Engine& e, GameObject& page, UIInputHandler& d) {
  auto& sel = page.AddComponent<LevelSelection>();
  Ref<LevelSelection> s = sel.refAs<LevelSelection>();
  NameButton(e, page, d, "BackBtn", "BACK", {150, -80}, {240, 110}, kGrey, kTopLeft, 50);
  sel.totalCoinText = CoinBadge(e, page, {-520, -80}, kTopRight).refAs<Text>();
  NameButton(e, page, d, "Store", "SHOP", {-220, -80}, {220, 110}, kOrange, kTopRight, 50);
  Label(e, page, "Heading", "SELECT LEVEL", {0, -90}, {700, 100}, 64, kGold, kTop).bold = true;
  for (int n = 1; n <= kLevelCount; ++n) {
    GameObject& pic = Element(e, page, "SelectLevel" + std::to_string(n), {0, 70}, {720, 440});
    // Room below for the level's name and its start button.
    pic.transform().SetLocalScale({0.88f, 0.88f, 1});
    pic.AddComponent<LockedLevelHint>().level = n;
    // The picture shows the level's theme; the lock must stay its first child.
    AddImage(pic, {1, 1, 1, 1}, "level_" + std::to_string(n), 36);
    auto& b = pic.AddComponent<Button>();
    b.interactable = false;
    b.AddListener([s, n] {
      if (s) s->SelectLevel(n);
    });
    GameObject& lock = Element(e, pic, "Lock", {0, 0}, {720, 440});
    AddImage(lock, {0, 0, 0, 0.55f}, {}, 36).raycastTarget = false;
    GameObject& shackle = Element(e, lock, "Shackle", {0, 70}, {110, 120});
    AddImage(shackle, kGold, {}, 55).raycastTarget = false;
    GameObject& hole = Element(e, shackle, "Hole", {0, -10}, {60, 90});
    AddImage(hole, {0.2f, 0.2f, 0.25f, 1}, {}, 30).raycastTarget = false;
    GameObject& padlock = Element(e, lock, "Padlock", {0, -5}, {170, 130});
    AddImage(padlock, kGold, {}, 24).raycastTarget = false;
    Label(e, lock, "Locked", "LOCKED", {0, -130}, {400, 80}, 56);
    Label(e, pic, "Number", std::to_string(n), {-290, 160}, {120, 100}, 80).bold = true;
    // A finished level wears a tick in the corner facing its number.
    GameObject& done = Element(e, pic, "Done", {230, 165}, {230, 90});
    AddImage(done, kGreen, {}, 45).raycastTarget = false;
    Text& tick = Label(e, done, "DoneText", "\u2714 DONE", {0, 0}, {210, 80}, 50);
    tick.bold = true;
    done.SetActive(false);
    sel.doneMarks.push_back(done.ref());
    pic.SetActive(false);
    sel.levels.push_back(pic.ref());
  }
  sel.lvNumTxt = Label(e, page, "LevelNumber", "Level 1", {0, 330}, {700, 90}, 70).refAs<Text>();
  sel.levelNameTxt =
      Label(e, page, "LevelName", "", {0, -175}, {1200, 80}, 56, kGold).refAs<Text>();
  // A plain way in to the level shown; dimmed, and deaf, while that level is locked (its picture
  // says how to unlock it).
  auto shownUnlocked = [s] {
    LevelSelection* l = s.get();
    return l && l->clickCount + 1 <= l->engine().prefs().GetInt(GameEnum::levelUnlocked);
  };
  GameObject& start = MakeButton(
      e, page, "LevelStart", "START", {0, -285}, {400, 130}, kGreen,
      [s, shownUnlocked] {
        if (LevelSelection* l = s.get(); l && shownUnlocked()) l->SelectLevel(l->clickCount + 1);
      },
      {0.5f, 0.5f}, 64);
  auto& startLook = page.AddComponent<DimWhenShut>();
  startLook.button = start.ref();
  startLook.open = shownUnlocked;
  sel.outOfLevelsTxt =
      Label(e, page, "LevelCount", "1 / 25", {0, -400}, {400, 70}, 48).refAs<Text>();
  GameObject& previous = CallButton(e, page, sel, "LevelPreviousClick", "PreviousClick", "<",
                                    {-560, 70}, {150, 190}, kBlue, {0.5f, 0.5f}, 110);
  GameObject& next = CallButton(e, page, sel, "LevelNextClick", "NextClick", ">", {560, 70},
                                {150, 190}, kBlue, {0.5f, 0.5f}, 110);
  auto& arrows = page.AddComponent<BrowseArrows>();
  arrows.previous = previous.ref();
  arrows.next = next.ref();
  arrows.index = [s] { return s ? s->clickCount : 0; };
  arrows.count = [s] { return s ? static_cast<int>(s->levels.size()) : 0; };
  GameObject& loading = Overlay(e, page, "LevelLoading", {0.05f, 0.07f, 0.12f, 1});
  Blink(Label(e, loading, "LoadingText", "Loading...", {0, 0}, {800, 100}, 70));
  sel.loading = loading.ref();
  loading.SetActive(false);
}

void BuildStorePage(Engine& e, GameObject& page, UIInputHandler& d) {
  auto& store = page.AddComponent<Store>();
  Overlay(e, page, "Dim", {0, 0, 0, 0.55f});
  GameObject& panel = Element(e, page, "Panel", {0, 0}, {1100, 760});
  AddImage(panel, kPanel, {}, 50);
  PopIn(page, panel);
  Label(e, panel, "Heading", "COIN SHOP", {0, 290}, {800, 110}, 84, kGold).bold = true;
  store.coinsText = CoinBadge(e, panel, {0, 160}, {0.5f, 0.5f}).refAs<Text>();
  Label(e, panel, "Offer", "Watch a short video and get 200 coins", {0, 40}, {1000, 80}, 46);
  NameButton(e, panel, d, "WatchVideo200", "WATCH VIDEO  +200", {0, -120}, {720, 160}, kGreen,
             {0.5f, 0.5f}, 60);
  NameButton(e, panel, d, "StoreClose", "X", {-20, -20}, {120, 120}, kRed, {1, 1}, 64)
      .transform()
      .SetLocalPosition({-40, -40, 0});
}

void BuildSettingsPage(Engine& e, GameObject& page, UIInputHandler& d) {
  auto& settings = page.AddComponent<SettingsBrix>();
  Overlay(e, page, "Dim", {0, 0, 0, 0.55f});
  GameObject& panel = Element(e, page, "Panel", {0, 0}, {1000, 700});
  AddImage(panel, kPanel, {}, 50);
  PopIn(page, panel);
  Label(e, panel, "Heading", "SETTINGS", {0, 260}, {800, 110}, 84, kGold).bold = true;
  settings.coinsText = CoinBadge(e, panel, {0, 130}, {0.5f, 0.5f}).refAs<Text>();
  Label(e, panel, "SoundLabel", "SOUND", {-170, -60}, {300, 90}, 60);
  GameObject& sound = NameButton(e, panel, d, "Sound", "", {170, -60}, {200, 200}, kBlue);
  GameObject& icon = Element(e, sound, "SoundIcon", {0, 0}, {150, 150});
  Image& iconImage = AddImage(icon, kWhite, settings.soundOn);
  iconImage.raycastTarget = false;
  settings.soundBtn = iconImage.refAs<Image>();
  NameButton(e, panel, d, "SettingsClose", "X", {-40, -40}, {120, 120}, kRed, {1, 1}, 64);
}

}  // namespace

void BuildMenuScene(Engine& e) {
  VehicleCatalogue cat = LoadVehicleCatalogue(e);
  auto& pages = e.CreateObject("PageHandler").AddComponent<PageHandler>();
  auto& dispatcher = e.CreateObject("UIInputHandler").AddComponent<UIInputHandler>();
  GameObject& sounds = e.CreateObject("AudioClipManager");
  sounds.AddComponent<AudioClipManager>().Sounds = MenuSlots(e);

  GameObject& sun = e.CreateObject("Sun");
  sun.transform().SetEulerAngles({50, -30, 0});
  sun.AddComponent<Light>().intensity = 1.1f;
  e.renderSettings().skyMaterial = "sunny";
  e.renderSettings().fogColor = {0.733f, 0.792f, 0.807f, 1};

  MenuDrive drive = BuildMenuDrive(e);
  Garage garage = BuildGarage(e);

  GameObject& canvas = MakeCanvas(e, "Canvas");
  PageLayouts ui(e);
  LayoutOperations ops = CommonOperations(dispatcher);
  GameObject& menuPage = ui.Load("ui/menu_main.json", &canvas);
  WireMainMenuPage(e, ui, menuPage, *drive.cars, ops);
  GameObject& upgradePage = Page(e, canvas, "upgradePage");
  GameObject& levelPage = Page(e, canvas, "levelSelectionPage");
  GameObject& storePage = Page(e, canvas, "storePage");
  GameObject& settingsPage = Page(e, canvas, "settingsPages");

  BuildGaragePage(e, upgradePage, dispatcher, garage, cat);
  BuildLevelPage(e, levelPage, dispatcher);
  BuildStorePage(e, storePage, dispatcher);
  BuildSettingsPage(e, settingsPage, dispatcher);
  BuildQuitPrompt(e, canvas);
  BuildKeyFocus(e);
  BuildNotice(e);
  ui.Bind(ops);

  pages.menuPage = menuPage.ref();
  pages.upgradePage = upgradePage.ref();
  pages.levelSelectionPage = levelPage.ref();
  pages.storePage = storePage.ref();
  pages.settingsPages = settingsPage.ref();
  pages.menuEnvironment = drive.environment->ref();
  pages.upgradeEnvironment = garage.environment->ref();
  pages.playerCamera = drive.camera->refAs<Component>();
  pages.MenuSound = MenuSlots(e)[0];
}

}  // namespace tethered::scenes
