/*
 * Passes the rope callbacks and the saved parameters straight to BaseRopeController, so a change
 * to those base methods reaches the rubber band as well, with nothing added or held back on the
 * way.
 */
#include "sandbox/ElasticController.hpp"

namespace VelmoFramework {

void ElasticController::reflect(engine::Reflector<ElasticController>& r) { r.base<BaseRopeController>(); }

void ElasticController::OutOfInitDistance() { BaseRopeController::OutOfInitDistance(); }

void ElasticController::InsideInitDistance() { BaseRopeController::InsideInitDistance(); }

std::optional<std::vector<std::string>> ElasticController::GetParasObject() {
  return BaseRopeController::GetParasObject();
}

void ElasticController::SetParasObject(const std::vector<std::string>& paras, const ModelObjectData& dataObject) {
  BaseRopeController::SetParasObject(paras, dataObject);
}

}  // namespace VelmoFramework
