n, name=StraÃŸe_Ã¤, x=1, y=1
n, name=Straße_ö, x=2, y=1
n, name=Straße_ü, x=3, y=1
n, name=Plain, x=4, y=1
