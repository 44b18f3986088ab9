// Placeholder until the value dump lands.
