#pragma once
// Registers the camera, canvas, canvas renderer, image and raw-image component classes (by-type
// factory, templates, name lookups) and the run-time types of the abstract graphic and modifier
// bases. The player runs it when it is made; later calls do nothing.

namespace torvex {

void RegisterUiComponents();

}  // namespace torvex
