// Functions of namespace docking defined in chat/; the call in the body is fine.
namespace docking::detail {
void dock_all() {}
}
void docking::undock(int id) {
  docking::detail::dock_all();
}
