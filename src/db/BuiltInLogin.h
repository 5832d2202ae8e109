#pragma once

// The login that stations have always used: servers set up for them keep working as long as no
// login file says otherwise. Both connections start with it.
namespace builtInLogin {
inline constexpr char kUser[] = "TAMOR";
inline constexpr char kPassword[] = "##384790";
}  // namespace builtInLogin
