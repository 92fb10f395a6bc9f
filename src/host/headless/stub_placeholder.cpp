// Placeholder until this front end lands; deleted by it.
