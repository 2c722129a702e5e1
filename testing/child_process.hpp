#pragma once
// Tests of code that ends the process or changes process-wide state run it in a child.
#include <functional>

namespace engine::testing {

// Runs `body` in a child process and returns its wait status. The child never returns into
// the test framework: it ends with _exit(0) if the body comes back.
int runInChild(const std::function<void()>& body);

}  // namespace engine::testing
