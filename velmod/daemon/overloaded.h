// One visitor of a std::variant from a lambda per alternative, as the
// daemon carries out an action or takes an input.
#pragma once

namespace velmod_runtime {

template <class... Handlers>
struct Overloaded : Handlers... {
  using Handlers::operator()...;
};
template <class... Handlers>
Overloaded(Handlers...) -> Overloaded<Handlers...>;  // for compilers without aggregate deduction

}  // namespace velmod_runtime
