// Headers forward-declare other folders' types; only .cpp files are checked for namespaces.
namespace shell {
struct App;
}
