#pragma once

namespace vexo {

// True when the PC/SC service lists a reader whose name has at least two characters.
bool IsReaderPresent();

}  // namespace vexo
