#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/vehicle.h"

namespace tethered {

std::vector<WheelDesign> VehicleDesign::Wheels() const {
  if (!wheels.empty()) return wheels;
  std::vector<WheelDesign> out;
  const float x = trackWidth / 2, z = wheelBase / 2;
  for (int front = 1; front >= 0; --front)
    for (int side = -1; side <= 1; side += 2) {
      WheelDesign w;
      w.position = {side * x, wheelHeight, front ? z : -z};
      w.radius = wheelRadius;
      w.steered = front;
      w.driven = frontWheelDrive ? front : !front;
      w.braked = true;
      out.push_back(w);
    }
  return out;
}

float VehicleDesign::EngineForceAt(float speedKmh) const {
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

float VehicleDesign::PeakPowerWatts() const {
  float best = 0;
  for (float kmh = 0; kmh < topSpeedKmh; kmh += 0.5f)
    best = std::max(best, EngineForceAt(kmh) * kmh / 3.6f);
  return best;
}

float VehicleDesign::ReachableTopSpeedKmh() const {
  // Flat road, full gas: the first speed at which the pull no longer beats rolling and air.
  for (float kmh = 0; kmh < topSpeedKmh; kmh += 0.25f) {
    const float v = kmh / 3.6f;
    if (EngineForceAt(kmh) <= rollingResistance + dragCoefficient * v * v) return kmh;
  }
  return topSpeedKmh;
}

float VehicleDesign::SteerLimitAt(float speedKmh) const {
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

std::vector<std::string> ParseVehicleDesignFields(std::string_view text, VehicleDesign& out) {
  json j = json::parse(text, nullptr, false);
  if (j.is_discarded() || !j.is_object()) return {"vehicle data is not a JSON object"};
  std::vector<std::string> refused;
  auto refuse = [&](std::string m) { refused.push_back(std::move(m)); };
  auto inRange = [](double v, double lo, double hi) {
    return std::isfinite(v) && v >= lo && v <= hi;
  };
  auto range = [](const char* key, double lo, double hi) {
    char buf[160];
    std::snprintf(buf, sizeof buf, "\"%s\" must be a number from %g to %g", key, lo, hi);
    return std::string(buf);
  };

  struct FloatField {
    const char* key;
    float VehicleDesign::*field;
    double lo, hi;
  };
  static constexpr FloatField kFloats[] = {
      {"mass", &VehicleDesign::mass, 50, 50000},
      {"wheelBase", &VehicleDesign::wheelBase, 0.3, 20},
      {"trackWidth", &VehicleDesign::trackWidth, 0.3, 5},
      {"wheelRadius", &VehicleDesign::wheelRadius, 0.05, 3},
      {"wheelHeight", &VehicleDesign::wheelHeight, -5, 2},
      {"topSpeedKmh", &VehicleDesign::topSpeedKmh, 1, 600},
      {"reverseTopSpeedKmh", &VehicleDesign::reverseTopSpeedKmh, 0, 200},
      {"reverseForceScale", &VehicleDesign::reverseForceScale, 0, 1},
      {"brakeForce", &VehicleDesign::brakeForce, 0, 1e6},
      {"rollingResistance", &VehicleDesign::rollingResistance, 0, 1e5},
      {"dragCoefficient", &VehicleDesign::dragCoefficient, 0, 100},
      {"steerAngleLowSpeed", &VehicleDesign::steerAngleLowSpeed, 0, 80},
      {"steerAngleHighSpeed", &VehicleDesign::steerAngleHighSpeed, 0, 80},
      {"steerNarrowSpeedKmh", &VehicleDesign::steerNarrowSpeedKmh, 0, 600},
      {"steerRate", &VehicleDesign::steerRate, 0, 2000},
      {"suspensionRestLength", &VehicleDesign::suspensionRestLength, 0.01, 5},
      {"suspensionTravel", &VehicleDesign::suspensionTravel, 0, 3},
      {"suspensionStiffness", &VehicleDesign::suspensionStiffness, 0, 2000},
      {"dampingCompression", &VehicleDesign::dampingCompression, 0, 200},
      {"dampingRelaxation", &VehicleDesign::dampingRelaxation, 0, 200},
      {"maxSuspensionForce", &VehicleDesign::maxSuspensionForce, 0, 1e7},
      {"grip", &VehicleDesign::grip, 0, 50},
      {"rollInfluence", &VehicleDesign::rollInfluence, 0, 1},
  };
  for (const auto& f : kFloats) {
    auto it = j.find(f.key);
    if (it == j.end()) continue;
    if (!it->is_number() || !inRange(it->get<double>(), f.lo, f.hi)) {
      refuse(range(f.key, f.lo, f.hi));
      continue;
    }
    out.*f.field = it->get<float>();
  }
  if (auto it = j.find("name"); it != j.end()) {
    if (!it->is_string())
      refuse("\"name\" must be a string");
    else
      out.name = it->get<std::string>();
  }
  if (auto it = j.find("frontWheelDrive"); it != j.end()) {
    if (!it->is_boolean())
      refuse("\"frontWheelDrive\" must be true or false");
    else
      out.frontWheelDrive = it->get<bool>();
  }
  for (auto [key, field] : {std::pair{"size", &VehicleDesign::size},
                            std::pair{"centerOfMass", &VehicleDesign::centerOfMass}}) {
    auto it = j.find(key);
    if (it == j.end()) continue;
    Vec3 v;
    if (!ReadVec3(*it, v) || !inRange(v.x, -100, 100) || !inRange(v.y, -100, 100) ||
        !inRange(v.z, -100, 100))
      refuse(std::string("\"") + key + "\" must be [x, y, z]");
    else
      out.*field = v;
  }
  if (auto it = j.find("engineCurve"); it != j.end())
    [&] {
      if (!it->is_array() || it->empty()) return refuse("\"engineCurve\" must be a list of points");
      std::vector<EnginePoint> curve;
      for (auto& p : *it) {
        if (!p.is_array() || p.size() != 2 || !p[0].is_number() || !p[1].is_number())
          return refuse("each \"engineCurve\" point must be [speedKmh, force]");
        if (!inRange(p[0].get<double>(), 0, 600) || !inRange(p[1].get<double>(), 0, 1e6))
          return refuse("\"engineCurve\" speeds must be 0 to 600 km/h and forces 0 to 1000000 N");
        curve.push_back({p[0].get<float>(), p[1].get<float>()});
      }
      std::sort(curve.begin(), curve.end(),
                [](const EnginePoint& a, const EnginePoint& b) { return a.speedKmh < b.speedKmh; });
      out.engineCurve = std::move(curve);
    }();
  if (auto it = j.find("wheels"); it != j.end())
    [&] {
      if (!it->is_array()) return refuse("\"wheels\" must be a list");
      std::vector<WheelDesign> wheels;
      for (auto& w : *it) {
        if (!w.is_object()) return refuse("each wheel must be an object");
        WheelDesign ws;
        ws.radius = out.wheelRadius;
        if (!w.contains("position") || !ReadVec3(w["position"], ws.position))
          return refuse("each wheel needs \"position\": [x, y, z]");
        if (w.contains("radius")) {
          if (!w["radius"].is_number() || !inRange(w["radius"].get<double>(), 0.05, 3))
            return refuse("wheel \"radius\" must be a number from 0.05 to 3");
          ws.radius = w["radius"].get<float>();
        }
        for (auto [key, field] : {std::pair{"steered", &WheelDesign::steered},
                                  std::pair{"driven", &WheelDesign::driven},
                                  std::pair{"braked", &WheelDesign::braked}}) {
          if (!w.contains(key)) continue;
          if (!w[key].is_boolean())
            return refuse(std::string("wheel \"") + key + "\" must be true or false");
          ws.*field = w[key].get<bool>();
        }
        wheels.push_back(ws);
      }
      out.wheels = std::move(wheels);
    }();
  return refused;
}

bool ParseVehicleDesign(std::string_view text, VehicleDesign& out, std::string* error) {
  VehicleDesign d = out;
  auto refused = ParseVehicleDesignFields(text, d);
  if (!refused.empty()) {
    if (error) *error = refused.front();
    return false;
  }
  out = std::move(d);
  return true;
}

}  // namespace tethered
