#pragma once
// Makes the camera, canvas, canvas renderer, image and raw-image classes known to templates by
// name (once; later calls do nothing).

namespace torvex {

void RegisterUiComponents();

}  // namespace torvex
