#pragma once
// Functions of a library loaded at run time, looked up by name into a table of pointers.

#include <initializer_list>
#include <type_traits>

namespace dravok {

// Any function's address, before it is given its real type.
using ProcAddress = void (*)();

// One function to look up: its exported name and the pointer that receives it.
class ProcSlot {
 public:
  template <class Fn>
  requires std::is_pointer_v<Fn> && std::is_function_v<std::remove_pointer_t<Fn>> ProcSlot(
      const char* name, Fn& slot)
      : name_(name), slot_(&slot), assign_([](void* to, ProcAddress address) {
          // Between function pointer types the cast is exact: the address is called as Fn only.
          *static_cast<Fn*>(to) = reinterpret_cast<Fn>(address);
        }) {}

  const char* name() const { return name_; }
  void assign(ProcAddress address) const { assign_(slot_, address); }

 private:
  const char* name_;
  void* slot_;
  void (*assign_)(void*, ProcAddress);
};

// The exported function `name` of a loaded library (an HMODULE on Windows, a dlopen handle
// elsewhere), or null when the library is null or has no such function.
ProcAddress procAddress(void* library, const char* name);

// Fills every slot from the library; a function that is missing leaves its slot null. Returns
// the name of the first missing function, or null when all were found.
const char* resolveProcs(void* library, std::initializer_list<ProcSlot> slots);

}  // namespace dravok
