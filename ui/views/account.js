// The account section of the panel page (placeholder until the section lands).
