# Nodes only, no description of the instance itself.
n, name=IN, x=0, y=0
n, name=OUT, x=1, y=0
