#pragma once
// Makes the text widget, the layout element and the content-size fitter known as component
// classes (the by-type factory, templates and name lookups). A later call changes nothing.

namespace torvex {

void RegisterTextComponents();

}  // namespace torvex
