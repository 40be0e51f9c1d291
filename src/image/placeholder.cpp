// Replaced as the subsystem's components arrive.
