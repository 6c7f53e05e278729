#pragma once
// Families of near-identical components share one implementation. Each member is still a class of
// its own, because scene files attach components by class name; it hands its row of constants
// (tags, scene names, times, the names of its references) to the family.
//
// In the family's header, one line per member:
//   SKIDLINE_FAMILY_MEMBER(LLBWin1, FinishTrigger);
// In the family's source file, one line per member with its row:
//   SKIDLINE_FAMILY_ROW(LLBWin1, FinishTrigger, "Player", "Win")
// The family provides `struct Row`, a constructor taking `const Row&` (the row lives for the whole
// run), and `template <class T> static void describe(platform::TypeBuilder<T>&, const Row&)` that
// registers the member's fields and operations. Fields and operations are registered on the
// family's class (T is the family), so that code is made once for the whole family.

namespace platform {
template <class T>
class TypeBuilder;
}

#define SKIDLINE_FAMILY_MEMBER(Name, Family) \
  class Name final : public Family {         \
   public:                                   \
    Name();                                  \
  }

// Needs platform/data/registry.h.
#define SKIDLINE_FAMILY_ROW(Name, Family, ...)             \
  static const Family::Row& SKIDLINE_CAT(rowOf_, Name)() { \
    static const Family::Row row{__VA_ARGS__};             \
    return row;                                            \
  }                                                        \
  Name::Name() : Family(SKIDLINE_CAT(rowOf_, Name)()) {}   \
  SKIDLINE_REGISTER_AS(Name, Family, #Name) { Family::describe(r, SKIDLINE_CAT(rowOf_, Name)()); }
