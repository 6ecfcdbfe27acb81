#pragma once

namespace veltrane {

// The product's name and version as its windows show it.
inline constexpr const char* kProductName = "Veltrane 2.0.2";

}  // namespace veltrane
