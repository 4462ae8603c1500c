// Filled by the disc handler; an empty library until then.
