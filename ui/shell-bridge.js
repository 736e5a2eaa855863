// Bridge between the floating panel page and the program.
window.api = window.api || {};
