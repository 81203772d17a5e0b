#pragma once

// Settings of this build of the application.
namespace Settings {
// The maker's two web applications shown on the home screen (https addresses).
inline constexpr const char* kOnlineStoreUrl = "https://dorvel-online.example/";
inline constexpr const char* kInvoicingUrl = "https://kalvane-pro.example/";
} // namespace Settings
