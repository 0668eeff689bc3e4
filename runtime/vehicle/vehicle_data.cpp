#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>

#include "platform/vehicle.h"

namespace tethered {

std::vector<WheelSpec> VehicleSpec::Wheels() const {
  if (!wheels.empty()) return wheels;
  std::vector<WheelSpec> out;
  const float x = trackWidth / 2, z = wheelBase / 2;
  for (int front = 1; front >= 0; --front)
    for (int side = -1; side <= 1; side += 2) {
      WheelSpec w;
      w.position = {side * x, wheelHeight, front ? z : -z};
      w.radius = wheelRadius;
      w.steered = front;
      w.driven = frontWheelDrive ? front : !front;
      w.braked = true;
      out.push_back(w);
    }
  return out;
}

float VehicleSpec::EngineForceAt(float speedKmh) const {
  float s = std::fabs(speedKmh);
  if (engineCurve.empty() || s >= topSpeedKmh) return 0;
  if (s <= engineCurve.front().speedKmh) return engineCurve.front().force;
  for (size_t i = 1; i < engineCurve.size(); ++i) {
    const auto& a = engineCurve[i - 1];
    const auto& b = engineCurve[i];
    if (s <= b.speedKmh) {
      float t = b.speedKmh > a.speedKmh ? (s - a.speedKmh) / (b.speedKmh - a.speedKmh) : 1;
      return a.force + (b.force - a.force) * t;
    }
  }
  return engineCurve.back().force;
}

float VehicleSpec::SteerLimitAt(float speedKmh) const {
  float t = steerNarrowSpeedKmh > 0
                ? std::clamp(std::fabs(speedKmh) / steerNarrowSpeedKmh, 0.f, 1.f)
                : 1.f;
  return steerAngleLowSpeed + (steerAngleHighSpeed - steerAngleLowSpeed) * t;
}

namespace {

using nlohmann::json;

bool ReadVec3(const json& j, Vec3& out) {
  if (!j.is_array() || j.size() != 3) return false;
  for (auto& e : j)
    if (!e.is_number()) return false;
  out = {j[0].get<float>(), j[1].get<float>(), j[2].get<float>()};
  return true;
}

}  // namespace

bool ParseVehicleSpec(std::string_view text, VehicleSpec& out, std::string* error) {
  auto fail = [&](std::string m) {
    if (error) *error = std::move(m);
    return false;
  };
  json j = json::parse(text, nullptr, false);
  if (j.is_discarded() || !j.is_object()) return fail("vehicle data is not a JSON object");
  VehicleSpec s = out;

  struct FloatField {
    const char* key;
    float VehicleSpec::*field;
  };
  static constexpr FloatField kFloats[] = {
      {"mass", &VehicleSpec::mass},
      {"wheelBase", &VehicleSpec::wheelBase},
      {"trackWidth", &VehicleSpec::trackWidth},
      {"wheelRadius", &VehicleSpec::wheelRadius},
      {"wheelHeight", &VehicleSpec::wheelHeight},
      {"topSpeedKmh", &VehicleSpec::topSpeedKmh},
      {"reverseTopSpeedKmh", &VehicleSpec::reverseTopSpeedKmh},
      {"reverseForceScale", &VehicleSpec::reverseForceScale},
      {"brakeForce", &VehicleSpec::brakeForce},
      {"rollingResistance", &VehicleSpec::rollingResistance},
      {"dragCoefficient", &VehicleSpec::dragCoefficient},
      {"steerAngleLowSpeed", &VehicleSpec::steerAngleLowSpeed},
      {"steerAngleHighSpeed", &VehicleSpec::steerAngleHighSpeed},
      {"steerNarrowSpeedKmh", &VehicleSpec::steerNarrowSpeedKmh},
      {"steerRate", &VehicleSpec::steerRate},
      {"suspensionRestLength", &VehicleSpec::suspensionRestLength},
      {"suspensionTravel", &VehicleSpec::suspensionTravel},
      {"suspensionStiffness", &VehicleSpec::suspensionStiffness},
      {"dampingCompression", &VehicleSpec::dampingCompression},
      {"dampingRelaxation", &VehicleSpec::dampingRelaxation},
      {"maxSuspensionForce", &VehicleSpec::maxSuspensionForce},
      {"grip", &VehicleSpec::grip},
      {"rollInfluence", &VehicleSpec::rollInfluence},
  };
  for (const auto& f : kFloats) {
    auto it = j.find(f.key);
    if (it == j.end()) continue;
    if (!it->is_number()) return fail(std::string("\"") + f.key + "\" must be a number");
    s.*f.field = it->get<float>();
  }
  if (auto it = j.find("name"); it != j.end()) {
    if (!it->is_string()) return fail("\"name\" must be a string");
    s.name = it->get<std::string>();
  }
  if (auto it = j.find("frontWheelDrive"); it != j.end()) {
    if (!it->is_boolean()) return fail("\"frontWheelDrive\" must be true or false");
    s.frontWheelDrive = it->get<bool>();
  }
  for (auto [key, field] : {std::pair{"size", &VehicleSpec::size},
                            std::pair{"centerOfMass", &VehicleSpec::centerOfMass}}) {
    auto it = j.find(key);
    if (it == j.end()) continue;
    if (!ReadVec3(*it, s.*field)) return fail(std::string("\"") + key + "\" must be [x, y, z]");
  }
  if (auto it = j.find("engineCurve"); it != j.end()) {
    if (!it->is_array() || it->empty()) return fail("\"engineCurve\" must be a list of points");
    s.engineCurve.clear();
    for (auto& p : *it) {
      if (!p.is_array() || p.size() != 2 || !p[0].is_number() || !p[1].is_number())
        return fail("each \"engineCurve\" point must be [speedKmh, force]");
      s.engineCurve.push_back({p[0].get<float>(), p[1].get<float>()});
    }
    std::sort(s.engineCurve.begin(), s.engineCurve.end(),
              [](const EnginePoint& a, const EnginePoint& b) { return a.speedKmh < b.speedKmh; });
  }
  if (auto it = j.find("wheels"); it != j.end()) {
    if (!it->is_array()) return fail("\"wheels\" must be a list");
    s.wheels.clear();
    for (auto& w : *it) {
      if (!w.is_object()) return fail("each wheel must be an object");
      WheelSpec ws;
      ws.radius = s.wheelRadius;
      if (!w.contains("position") || !ReadVec3(w["position"], ws.position))
        return fail("each wheel needs \"position\": [x, y, z]");
      if (w.contains("radius")) {
        if (!w["radius"].is_number()) return fail("wheel \"radius\" must be a number");
        ws.radius = w["radius"].get<float>();
      }
      for (auto [key, field] :
           {std::pair{"steered", &WheelSpec::steered}, std::pair{"driven", &WheelSpec::driven},
            std::pair{"braked", &WheelSpec::braked}}) {
        if (!w.contains(key)) continue;
        if (!w[key].is_boolean())
          return fail(std::string("wheel \"") + key + "\" must be true or false");
        ws.*field = w[key].get<bool>();
      }
      s.wheels.push_back(ws);
    }
  }
  if (s.mass <= 0) return fail("\"mass\" must be above 0");
  out = std::move(s);
  return true;
}

}  // namespace tethered
