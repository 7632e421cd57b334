// Placeholder so the library has a source until its own files land; the owner removes it.
