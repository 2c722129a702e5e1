#pragma once
// The rubber band's visual: the rope's line and watch; its joint's limit spring lets it
// stretch beyond its length and pull back.
#include <optional>
#include <string>
#include <vector>

#include "sandbox/BaseRopeController.hpp"

namespace VelmoFramework {

class ElasticController : public BaseRopeController {
 public:
  static void reflect(engine::Reflector<ElasticController>& r);

  void OutOfInitDistance() override;
  void InsideInitDistance() override;
  std::optional<std::vector<std::string>> GetParasObject() override;
  void SetParasObject(const std::vector<std::string>& paras, const ModelObjectData& dataObject) override;
};

}  // namespace VelmoFramework
