#pragma once
// The validator's checks of item templates: those whose root carries a BaseObjectController.
#include <string>
#include <vector>

namespace engine {
class TemplateLibrary;
}

namespace validate {

// For each item template among `templates` (resource paths): the root's objectID has a row in
// the nearest "dataItems.csv" at or above the template's folder (so test fixtures answer to
// the table beside them), the root's layer is one a touch can select, and every renderer's
// material has a "_Color"; a syringe has a collider tagged "Blade"; an outfit's pieces are named
// as body parts and carry a ClothesPartController whose row's para1 is a number and para2 a
// MaterialType. One line per problem, naming the template and the object.
std::vector<std::string> checkItemTemplates(const std::vector<std::string>& templates,
                                            engine::TemplateLibrary& library);

}  // namespace validate
