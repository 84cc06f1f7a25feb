// placeholder until the grounding lands
