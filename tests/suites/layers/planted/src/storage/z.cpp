// The namespace of common/ opened in storage/.
namespace vel {
}
