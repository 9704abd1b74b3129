#pragma once
// The engine's bundle importers (docs/formats.md, "vask-bundle"): images, sounds, texts,
// templates, scenes, sprites, sprite atlases, fonts, meshes, materials, shaders and data objects.

namespace torvex {

// Registers them with BundleImporters, once per process (a later call leaves a library's own
// importer for one of these extensions in place). The engine library's importer registration.
void RegisterEngineImporters();

}  // namespace torvex
