// Where the GPU layer sends its failures: GL errors, refused descriptions and shader
// compile or link logs. The engine installs its log here at start-up; until then
// lines go to standard error. Any thread may report.
#pragma once

#include <functional>
#include <string>

namespace Talvek::Gpu {

using Reporter = std::function<void(const std::string& line)>;

// Replaces the sink of failure lines (an empty function restores standard error) and forgets
// the lines already sent. Call before other threads use the layer.
void SetReporter(Reporter reporter);
// Sends one printf-style failure line to the sink, once: a line already sent since the sink
// was set is dropped, so a failure repeated each frame is reported a single time.
void Report(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace Talvek::Gpu
