// The product site the program was built for: the site root of a server address that names no
// site of its own, and where the version badge sends the user for a download when the update
// names no page. The program serves this module with its build setting VELMARINTH_DEFAULT_SITE
// in place of the address below; a plain browser, whose server is the development one, keeps
// the development site.
export const DEFAULT_SITE = 'http://localhost:8082';
