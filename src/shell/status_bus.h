// Where panels find the running copy's status on the session bus, under
// the copy's application id: both the running copy's side and the panels'
// side of every backend use these names.
#pragma once

namespace quorvelle::shell {

inline constexpr char kStatusObjectPath[] = "/org/quorvelle/Quorvelle/Status";
inline constexpr char kStatusInterface[] = "org.quorvelle.Quorvelle.Status";
// Get() -> s: the status as JSON text.
inline constexpr char kStatusGet[] = "Get";
// Follow() -> s: the same, and from now on a Changed(s) signal sent to the
// caller alone at each change, until it leaves the bus.
inline constexpr char kStatusFollow[] = "Follow";
inline constexpr char kStatusChanged[] = "Changed";
// The error a read that the copy couldn't answer ends with; its message says why.
inline constexpr char kStatusFailedError[] = "org.quorvelle.Quorvelle.Status.Error.Failed";

}  // namespace quorvelle::shell
